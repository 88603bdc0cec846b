// Quick pictures of drawn pages: reducing to 256 colours, and a palette PNG
// encoder (rows deflated at speed with the run-length strategy, which suits
// pages of mostly paper). Pure functions; thread-safe.
#pragma once

#include <QByteArray>
#include <QImage>

#include "platform/report/qr_page.h"

namespace tabulon::reportfilters::internal {

// The picture in at most 256 colours: its own colours when it has no more,
// else the nearest of a 6x6x6 colour cube and 40 further greys (drawn
// pages are mostly paper, ink and the greys of smoothed text edges).
[[nodiscard]] QImage ReduceColours(const QImage& image);

// `page` drawn on white, one picture pixel a design pixel, `width` by
// `height` pixels (the caller bounds them), reduced to 256 colours; a null
// picture when there is no memory for it.
[[nodiscard]] QImage DrawPage256(const report::TQRPage& page, int width, int height);

// The palette PNG file of an Indexed8 image (ReduceColours makes one);
// empty for a null image, any other format, or when zlib fails.
[[nodiscard]] QByteArray EncodeFastPng(const QImage& image);

}  // namespace tabulon::reportfilters::internal
