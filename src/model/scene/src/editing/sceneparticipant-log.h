#pragma once

// The text-editing front end's category ("qz.sceneparticipant", warning and up by default).
// Its debug lines name operations, positions and lengths, never the text typed or pasted.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSceneParticipant)
