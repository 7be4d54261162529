#pragma once

// The author table block at the head of a page file, and the author-index conversion that
// makes every id read after it use the scene's author indices.
//
// Payload: a varint count, then per author a list element (tag 0C, a 4-byte length of 19)
// holding the varint 16, the UUID's 16 bytes in text order and the author index as 2 bytes
// little-endian. The three values are untagged, and an element holds exactly them.

#include "scene/serialization/tagged-reader.h"
#include "scene/serialization/tagged-writer.h"

#include "crdt/uuidindexmap.h"

#include "pestd/expected.h"

#include <cstdint>
#include <string>
#include <vector>

namespace scenefile {

inline constexpr std::uint8_t authorTableBlockVersion = 1;
inline constexpr std::uint8_t authorTableBlockMinVersion = 1;

// The entries of the payload in stored order. Malformed payloads throw (the reader's failure
// or std::runtime_error for a UUID length other than 16).
std::vector<crdt::UuidIndexMap::Entry> readAuthorTablePayload(serialization::MemoryReader &reader,
                                                              std::uint32_t payloadLength);

// Written by ascending index, so that a scene stored twice gives the same bytes whatever
// order its table was filled in.
void writeAuthorTablePayload(serialization::MemoryWriter &writer,
                             const crdt::UuidIndexMap &authors);

// Merges the file's authors into the scene's table (new ones take the next free indices, in
// the order of their file indices) and registers with the reader the conversion from file
// index to scene index; an index the file's table does not hold becomes 0, the nil author.
// Returns the remapping. Fails, installing nothing, when the scene's table has no room for
// the file's new authors: the file cannot be read without mistaking whose its ids are.
pestd::expected<crdt::IndexRemap, std::string>
installAuthorConversion(serialization::MemoryReader &reader, crdt::UuidIndexMap &sceneAuthors,
                        const crdt::UuidIndexMap &fileAuthors);
// The same conversion into a registry of the caller's, such as the JSON mirror's readers
// share.
pestd::expected<crdt::IndexRemap, std::string>
installAuthorConversion(serialization::Conversions &conversions, crdt::UuidIndexMap &sceneAuthors,
                        const crdt::UuidIndexMap &fileAuthors);

} // namespace scenefile
