#include "support/Judges.h"

#include <cstdio>

namespace kestrel::testing {

namespace {

// The output of `command`, or empty when it exits with status 0.
std::string Complaints(const std::string& command) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return "could not run: " + command;
  char buf[512];
  while (fgets(buf, sizeof buf, pipe)) output += buf;
  const int status = pclose(pipe);
  return status == 0 ? std::string() : "status " + std::to_string(status) + ": " + output;
}

}  // namespace

std::string PdfCheckFindings(const std::string& path) {
  return Complaints(std::string(KESTREL_SHARED_DIR) + "/tools/pdfcheck '" + path + "'");
}

std::string QpdfFindings(const std::string& path) {
  // Status 3 is "accepted with warnings", which counts as a finding here.
  return Complaints("qpdf --check '" + path + "'");
}

}  // namespace kestrel::testing
