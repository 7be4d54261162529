/*
 * Defines the interface's destructor out of line, so that it is compiled once, here.
 */
#include "user/iauthprovider.h"

namespace pefm::libs::user {

IAuthProvider::~IAuthProvider() = default;

} // namespace pefm::libs::user
