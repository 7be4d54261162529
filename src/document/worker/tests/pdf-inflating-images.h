#pragma once

// PDF files whose images take a few kilobytes in the file and inflate to the gigabytes their
// dictionaries declare: a hostile file's way to hold a reader's processor for minutes.

#include <QByteArray>

#include <vector>

namespace pdftest {

struct InflatingImage
{
    enum Kind {
        // Eight bits of grey.
        Grey,
        // Sixteen bits of each of cyan, magenta, yellow and black.
        Cmyk16,
        // A stencil mask of one bit a pixel, painted in black.
        Stencil,
    };

    int width = 0;
    int height = 0;
    Kind kind = Grey;
    // When set, a soft mask of eight bits of grey this size, fully opaque.
    int softMaskWidth = 0;
    int softMaskHeight = 0;
};

// One A4 page that draws each image, black all over, across the whole page, in order; each
// image is an object of its own, so that no engine can take one's pixels for another's. An
// image's samples are Flate-compressed twice ([/FlateDecode /FlateDecode]), written without
// compressing them all: 28.8 GB of samples take some 30 KB.
QByteArray inflatingImagesDocument(const std::vector<InflatingImage> &images);

// The samples an image inflates to.
qint64 inflatedBytes(const InflatingImage &image);

// A JPEG 2000 picture whose header claims the size given; what follows the header decodes to
// next to nothing.
struct ClaimingPicture
{
    enum Coding {
        // A bare codestream.
        Codestream,
        // A JP2 file: its image header box and the codestream in its box.
        Jp2,
        // A JP2 file with a box of some megabytes before its header, its data Flate-compressed.
        Jp2WithHeaderFarIn,
    };

    int width = 0;
    int height = 0;
    int components = 1;
    Coding coding = Codestream;
    // The claim is made by the soft mask of a small grey picture, not by the picture itself.
    bool asSoftMask = false;
};

// One A4 page with the words "Harbour words" near its top (24 points high, their baseline
// 760 points up from 72 points in) and below them the picture, across the page from 121 to
// 421 points below its top.
QByteArray claimingPictureDocument(const ClaimingPicture &picture);

// One A4 page whose content is `blanks` bytes of spaces and line ends before a filled square,
// in one stream compressed twice ([/FlateDecode /FlateDecode]): the interpreter finds no
// operator for as long as it reads them.
QByteArray blankContentDocument(qint64 blanks);

} // namespace pdftest
