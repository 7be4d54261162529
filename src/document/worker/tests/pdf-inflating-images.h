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

} // namespace pdftest
