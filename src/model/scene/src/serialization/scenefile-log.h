#pragma once

// The category of the page file code and its item codecs ("qz.scenefile", info and up by
// default), and the default category, which the byte-count warnings of block headers and the
// notice of a kept block go to so that they read the same wherever a block container is
// parsed.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSceneFile)

const QLoggingCategory &lcSceneFileDefault();
