// Form fixtures and the judges of saved forms shared by the form tests.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "document/Document.h"
#include "frame/API.h"
#include "support/Judges.h"
#include "support/OutsideTools.h"
#include "support/PdfText.h"

namespace kestrel::testing {

// One page (object 3) holding the widgets, a form (5) with the given
// fields, a Helvetica font (14) and an empty appearance stream (15).
inline std::string FormFile(const std::string& annots, const std::string& fields,
                            const std::vector<std::pair<int, std::string>>& objects,
                            const std::string& formExtra = "/DA (/Helv 0 Tf 0 g)") {
  PdfText pdf;
  pdf.Header("1.7");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 5 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annots + "] >>");
  pdf.Object(5, "<< /Fields [" + fields + "] " + formExtra + " /DR << /Font << /Helv 14 0 R >> >> >>");
  for (const auto& [number, body] : objects)
    if (number < 14) pdf.Object(number, body);
  pdf.Object(14, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  pdf.Stream(15, "/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "");
  for (const auto& [number, body] : objects)
    if (number > 15) pdf.Object(number, body);
  pdf.XRefSubsections();
  pdf.Trailer("/Size " + std::to_string(std::max(16, objects.empty() ? 0 : objects.back().first + 1)) +
              " /Root 1 0 R");
  pdf.StartXRef();
  return pdf.Text();
}

// A form of six fields: "name" (a text field holding what its kids
// "first" and "last" inherit), the check box "agree", the radio group
// "color" with the states "Red" and "Blue", and the multiple-choice list
// "pick" with the options A, b (shown as B) and C.
inline std::string SampleForm(const std::string& formExtra = "/DA (/Helv 0 Tf 0 g)") {
  const std::string widget = "/Type /Annot /Subtype /Widget /P 3 0 R ";
  return FormFile(
      "7 0 R 8 0 R 9 0 R 11 0 R 12 0 R 13 0 R", "6 0 R 9 0 R 10 0 R 13 0 R",
      {{6, "<< /T (name) /FT /Tx /Ff 4096 /Kids [7 0 R 8 0 R] /DA (/Helv 12 Tf 1 0 0.5 rg) "
           "/MaxLen 20 /Q 1 >>"},
       {7, "<< " + widget + "/Parent 6 0 R /T (first) /V (Ann) /Rect [110 700 10 680] /F 4 >>"},
       {8, "<< " + widget + "/Parent 6 0 R /T (last) /Rect [10 650 110 670] >>"},
       {9, "<< " + widget + "/FT /Btn /T (agree) /V /Off /AS /Off /Rect [10 600 30 620] "
           "/AP << /N << /Yes 15 0 R /Off 15 0 R >> /D << /Yes 15 0 R /Off 15 0 R >> >> >>"},
       {10, "<< /FT /Btn /Ff 49152 /T (color) /V /Off /Kids [11 0 R 12 0 R] >>"},
       {11, "<< " + widget + "/Parent 10 0 R /AS /Off /Rect [10 500 30 520] "
            "/AP << /N << /Red 15 0 R /Off 15 0 R >> >> >>"},
       {12, "<< " + widget + "/Parent 10 0 R /AS /Off /Rect [40 500 60 520] "
            "/AP << /N << /Blue 15 0 R /Off 15 0 R >> >> >>"},
       {13, "<< " + widget + "/FT /Ch /Ff 2097152 /T (pick) /Opt [(A) [(b) (B)] (C)] "
            "/Rect [10 400 110 450] >>"}},
      formExtra);
}

struct LoadedForm {
  explicit LoadedForm(const std::string& text) { EXPECT_EQ(1, api.LoadFromString(text)); }
  TKestrel0712 api;
};

// Saves the document, has pdfcheck judge the file (qpdf alone with
// `qpdfOnly`: a file whose faults came with it, or one that leaves
// appearances to the viewer) and returns what
// pikepdf reads of its form: full title -> the line judge_form.py printed
// for it (the first one with that title), plus "NeedAppearances".
inline std::map<std::string, std::string> SaveAndJudge(TKestrel0712& api, const std::string& name,
                                                        bool qpdfOnly = false) {
  const std::string path = OutputPath("forms", name + ".pdf").string();
  EXPECT_EQ(1, api.SaveToFile(path));
  if (qpdfOnly)
    EXPECT_EQ("", QpdfFindings(path)) << path;
  else
    EXPECT_EQ("", RunPdfCheck(path)) << path;
  const std::string out =
      CheckedOutput("/usr/bin/python3 " KESTREL_SOURCE_DIR "/tests/forms/judge_form.py '" + path + "'");
  std::map<std::string, std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    const std::size_t tab = line.find('\t');
    lines.emplace(line.substr(0, tab == std::string::npos ? line.find('=') : tab), line);
  }
  return lines;
}

// The value of KEY in a line judge_form.py printed; "-" when absent.
inline std::string Field(const std::string& line, const std::string& key) {
  std::istringstream in(line);
  for (std::string part; std::getline(in, part, '\t');)
    if (part.compare(0, key.size() + 1, key + "=") == 0) return part.substr(key.size() + 1);
  return "-";
}

}  // namespace kestrel::testing
