#include "http/iauthprovider.h"

namespace pefm::libs::user {

IAuthProvider::~IAuthProvider() = default;

} // namespace pefm::libs::user
