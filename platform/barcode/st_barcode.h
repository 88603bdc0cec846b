// TStBarCode: the barcode component (to be written).
#pragma once

namespace tabulon::barcode {

class TStBarCode;

}  // namespace tabulon::barcode
