/*
 * Holds the out-of-line parts of the value types: constructors, the lower-case name a
 * description's type has in signalling messages, and a candidate's kind read from its text.
 */
#include "rtc.h"

namespace rtc {

IceServer::IceServer(const std::string &url) : url(url) { }

Description::Description(std::string sdp, Type type) : m_sdp(std::move(sdp)), m_type(type) { }

std::string Description::typeString() const
{
    switch (m_type) {
    case Type::Offer:
        return "offer";
    case Type::Answer:
        return "answer";
    case Type::Unspec:
        break;
    }
    return "unspec";
}

Candidate::Candidate(std::string candidate, std::string mid)
    : m_candidate(std::move(candidate)), m_mid(std::move(mid))
{ }

Candidate::Type Candidate::type() const
{
    // The kind is the word after " typ ", five characters long with its spaces: "... typ relay
    // raddr ..." gives "relay", hence Relayed. A word that ends the text works too, as find then
    // returns npos.
    const auto at = m_candidate.find(" typ ");
    if (at == std::string::npos)
        return Type::Unknown;
    const std::string rest = m_candidate.substr(at + 5);
    const std::string word = rest.substr(0, rest.find(' '));
    if (word == "host")
        return Type::Host;
    if (word == "srflx")
        return Type::ServerReflexive;
    if (word == "prflx")
        return Type::PeerReflexive;
    if (word == "relay")
        return Type::Relayed;
    return Type::Unknown;
}

} // namespace rtc
