// The outside readers as judges of the files a test wrote.
#pragma once

#include <string>

namespace kestrel::testing {

// pdfcheck (qpdf, poppler, MuPDF and Ghostscript): empty when every reader
// accepts the file, otherwise what they reported.
std::string PdfCheckFindings(const std::string& path);
// qpdf --check: empty when qpdf accepts the file without a warning,
// otherwise its report.
std::string QpdfFindings(const std::string& path);

}  // namespace kestrel::testing
