// Barcodes and DataMatrix symbols on the selected page.
#include "barcodes/Barcode.h"
#include "barcodes/DataMatrix.h"
#include "document/Document.h"
#include "frame/API.h"

namespace kestrel {

namespace {

// Only these three barcode failures have codes. Ok and any other status give kNone, so DrawBarcode
// clears ErrorCode for them.
int32_t CodeOf(TBarcodeStatus status) {
  switch (status) {
    case TBarcodeStatus::BadCombination:
      return errors::kBarcodeCombination;
    case TBarcodeStatus::EanCharacter:
      return errors::kEanCharacter;
    case TBarcodeStatus::EanCheckDigit:
      return errors::kEanCheckDigit;
    default:
      return errors::kNone;
  }
}

}  // namespace

int32_t TKestrel0712::DrawBarcode(double Left, double Top, double Width, double Height, Bytes Text,
                                  int32_t Barcode, int32_t Options) {
  ErrorCode = errors::kNone;
  const TBarcodeStatus status =
      kestrel::DrawBarcode(*CurrentDocument, Left, Top, Width, Height, Text, Barcode, Options);
  ErrorCode = CodeOf(status);
  return status == TBarcodeStatus::Ok ? 1 : 0;
}

double TKestrel0712::GetBarcodeWidth(double NominalWidth, Bytes Text, int32_t Barcode) {
  TBarcodeStatus status = TBarcodeStatus::Ok;
  const double width = BarcodeWidth(*CurrentDocument, NominalWidth, Text, Barcode, status);
  // Only the two EAN failures set ErrorCode. Otherwise it keeps what an earlier call left, and the
  // width is returned in every case.
  if (status == TBarcodeStatus::EanCharacter || status == TBarcodeStatus::EanCheckDigit)
    ErrorCode = CodeOf(status);
  return width;
}

int32_t TKestrel0712::DrawDataMatrixSymbol(double Left, double Top, double ModuleSize, Bytes Text,
                                           int32_t Encoding, int32_t SymbolSize, int32_t Options) {
  // DataMatrix failures leave ErrorCode untouched; the bool result becomes 1 or 0.
  return kestrel::DrawDataMatrixSymbol(*CurrentDocument, Left, Top, ModuleSize, Text, Encoding,
                                       SymbolSize, Options)
             ? 1
             : 0;
}

}  // namespace kestrel
