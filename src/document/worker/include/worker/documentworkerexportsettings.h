#pragma once

// An export request, as the document worker copies it whole into its exporter. The document
// side builds it, so the type lives with the requests of the entry model.

#include "entry/documentworker-requests.h"
