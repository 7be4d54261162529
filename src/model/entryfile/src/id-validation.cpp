/*
 * Decides which strings may serve as entry ids, page ids and resource names, and bounds the length
 * of visible names. The isValid functions only test the text. The accept functions wrap them, log
 * a refusal together with its source and return false, so dropping the value is left to the
 * caller. Visible names are not refused but cut.
 */
#include "entryfile/id-validation.h"

#include "entryfile/path.h"

#include "entryfile-log.h"

namespace entry {

namespace {

// Enough of a refused id to recognise it; a hostile one can be megabytes long.
QString shortenedForLog(QStringView text)
{
    constexpr qsizetype kShown = 48;
    return text.size() <= kShown ? text.toString()
                                 : text.first(kShown).toString() + QStringLiteral("...");
}

// Barring separators, dots and NUL keeps a resource name to a single path component with a single
// extension: "png" passes, "tar.gz" does not.
bool isResourceExtension(QStringView extension)
{
    for (QChar c : extension) {
        if (c == u'/' || c == u'\\' || c == u'.' || c == QChar(u'\0'))
            return false;
    }
    return true;
}

} // namespace

bool isValidEntryId(QByteArrayView id)
{
    // The fixed folders of the library, and the library folder itself.
    if (id == QByteArrayView("trash") || id == QByteArrayView("templates")
        || id == QByteArrayView("."))
        return true;
    // 36 is the length of a hyphenated UUID, 32 hex digits and 4 hyphens. Testing it first spares
    // the conversion of an oversized id.
    return id.size() == 36 && file::isUuidString(QString::fromUtf8(id));
}

bool isValidPageId(QStringView id)
{
    return file::isUuidString(id);
}

bool isValidResourceName(QStringView name)
{
    // The size test has to come first, since it makes name[36], first(36) and sliced(37) valid.
    return name.size() > 36 && name[36] == u'.' && file::isUuidString(name.first(36))
        && isResourceExtension(name.sliced(37));
}

bool acceptEntryId(const Id &id, std::string_view source)
{
    if (isValidEntryId(id))
        return true;
    LOG_WARNING(lcEntryFile, "Refusing entry id {:?} from {}: not a valid id",
                shortenedForLog(id.toString()), source);
    return false;
}

bool acceptPageId(QStringView id, std::string_view source)
{
    if (isValidPageId(id))
        return true;
    LOG_WARNING(lcEntryFile, "Refusing page id {:?} from {}: not a valid id", shortenedForLog(id),
                source);
    return false;
}

QString boundedVisibleName(const QString &name)
{
    if (name.size() <= MaxVisibleNameLength)
        return name;
    qsizetype end = MaxVisibleNameLength;
    // Cutting between the two halves of a surrogate pair would leave a broken character, so the
    // result is then one unit shorter.
    if (name.at(end - 1).isHighSurrogate())
        --end;
    LOG_WARNING(lcEntryFile, "Cutting a visible name of {} characters to {}", name.size(), end);
    return name.left(end);
}

bool acceptResourceName(QStringView name, std::string_view source)
{
    if (isValidResourceName(name))
        return true;
    LOG_WARNING(lcEntryFile, "Refusing resource name {:?} from {}: not a valid name",
                shortenedForLog(name), source);
    return false;
}

} // namespace entry
