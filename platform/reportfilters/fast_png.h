// Quick pictures of drawn pages: reducing to 256 colours, and a PNG encoder
// (palette or 8-bit RGB rows deflated at speed with the run-length
// strategy, which suits pages of mostly paper). Pure functions;
// thread-safe.
#pragma once

#include <QByteArray>
#include <QImage>

namespace tabulon::reportfilters::internal {

// The picture in at most 256 colours: its own colours when it has no more,
// else the nearest of a 6x6x6 colour cube and 40 further greys (drawn
// pages are mostly paper, ink and the greys of smoothed text edges).
[[nodiscard]] QImage ReduceColours(const QImage& image);

// The PNG file of `image`: a palette PNG of an Indexed8 image (at most 256
// colours), else 8-bit RGB (alpha dropped); empty when the image is null
// or zlib fails.
[[nodiscard]] QByteArray EncodeFastPng(const QImage& image);

}  // namespace tabulon::reportfilters::internal
