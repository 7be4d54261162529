/*
 * Holds the default destructors of the navigation and integration interfaces out of line, so code
 * that destroys their implementations must link this source.
 */
#include "navigation/iexport.h"
#include "navigation/iintegration.h"
#include "navigation/inavigator.h"

namespace pefm::libs::integrations::core {

IIntegration::~IIntegration() = default;

} // namespace pefm::libs::integrations::core

namespace pefm::libs::navigation {

INavigator::~INavigator() = default;
ITagNavigator::~ITagNavigator() = default;
IExport::~IExport() = default;
IAsyncSearch::~IAsyncSearch() = default;

} // namespace pefm::libs::navigation
