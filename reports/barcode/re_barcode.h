// TREBarcode: the report's barcode element (to be written).
#pragma once

namespace tabulon::reports {

class TREBarcode;

}  // namespace tabulon::reports
