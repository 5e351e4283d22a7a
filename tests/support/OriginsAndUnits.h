// One rectangle given from every origin corner in every measurement unit,
// for tests that check that whatever is placed lands on the same spot of
// the page each way.
#pragma once

#include <functional>
#include <string>

#include "frame/API.h"

namespace kestrel::testing {

// The rectangle x 100..250, y 200..300 in PDF points on 612 by 792 point
// pages. Adds eleven pages to the document's first and, on page
// 1 + 4 * units + origin, calls `place` with the rectangle's left, top,
// width and height in those units from that origin.
inline void PlaceInEveryOriginAndUnit(
    TKestrel0712& api,
    const std::function<void(double left, double top, double width, double height)>& place) {
  const double unitPoints[] = {1, 72 / 25.4, 72};
  api.NewPages(11);
  int page = 0;
  for (int units = 0; units < 3; ++units) {
    for (int origin = 0; origin < 4; ++origin) {
      api.SelectPage(++page);
      api.SetMeasurementUnits(units);
      api.SetOrigin(origin);
      const double u = unitPoints[units];
      const double left = (origin == 2 || origin == 3) ? 612 - 100 : 100;
      const double top = (origin == 1 || origin == 2) ? 792 - 300 : 300;
      place(left / u, top / u, 150 / u, 100 / u);
    }
  }
}

// "units U, origin O" for a page PlaceInEveryOriginAndUnit filled.
inline std::string OriginAndUnitOfPage(int page) {
  return "units " + std::to_string((page - 1) / 4) + ", origin " + std::to_string((page - 1) % 4);
}

}  // namespace kestrel::testing
