/*
 * Holds LinkProvider's destructor and its default answer: the connection is not metered.
 */
#include "linkprovider/linkprovider.h"

LinkProvider::~LinkProvider() = default;

bool LinkProvider::isMetered() const
{
    return false;
}
