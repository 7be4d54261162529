#pragma once

// The collaborators a document owns, for the document's own part files: the public header
// only names them, so that a change to one rebuilds the entry library alone.

#include "document/documentextrametadata.h"
#include "document/documentloadstate.h"
#include "document/documentpagelist.h"
#include "document/documenttags.h"
#include "document/documentviewsettings.h"
#include "document/epublayoutstate.h"
#include "document/pagelock.h"
#include "document/passwordhold.h"
#include "document/stalecleanupanswer.h"
#include "document/workerlink.h"
