#pragma once

// The texts that tell a person how sync stands, shared by the sync check and by what the
// window says of the last run, so that both give the same reason in the same words. Each
// is translated when asked for.

#include "sync_core/sync-values.h"

#include <QString>

#include <chrono>
#include <optional>

namespace pefm::libs::syncinterface::synctexts {

QString noInternet();
QString noCloudConnection();
QString appNotPaired();
QString unableToSync();
QString contentNotReady();
QString cloudFull();
QString diskFull();
// While a run goes on: a transfer has been under way for long, which is no failure.
QString slowLink();
// An entry deleted for good on this computer that sync brought back with another device's
// changes, by its name.
QString deletedEntryCameBack(const QString &name);
QString foreignSynchronizer();
// When the program tries a failed run again by itself, as a bound that stays true while the
// text is shown: "within a minute", "within 5 minutes".
QString retriesWithin(std::chrono::milliseconds left);

// Why a run that ended with `status` failed, in a person's words; empty for a run that did
// not fail (Syncing, Success, Aborted). The run's own detail is an engine text for the log
// ("Network failure: 503", "Root schema download error: 0") and is never shown.
// `networkAvailable`: the machine has a network, so a run that got no reply at all failed
// to reach the cloud rather than the Internet. `retry`: how long until the program tries
// again by itself, which replaces any advice to restart.
QString failureReason(qzsync::Status status, bool networkAvailable,
                      std::optional<std::chrono::milliseconds> retry = std::nullopt);

} // namespace pefm::libs::syncinterface::synctexts
