// Outlines (bookmarks) of the selected document and the destinations they
// and the open action jump to.
#include "document/Document.h"
#include "frame/API.h"
#include "pages/Destinations.h"
#include "pages/Outlines.h"

namespace kestrel {

namespace {

// Every outline method goes through this lookup on the selected document.
TPDFOutlines& Outlines(TPDFDocument* doc) { return TPDFOutlines::Of(*doc); }
// Destination lookups for outlines and destination IDs share this accessor.
TPDFDestinations& Destinations(TPDFDocument* doc) { return TPDFDestinations::Of(*doc); }

}  // namespace

// Passing true asks Add to give the new outline a destination built from DestPage and
// DestPosition. The returned value is passed straight back to the caller.
int32_t TKestrel0712::NewOutline(int32_t Parent, Bytes Title, int32_t DestPage,
                                 double DestPosition) {
  return Outlines(CurrentDocument).Add(Parent, Title, true, DestPage, DestPosition);
}

// Same as NewOutline, but the false flag means no destination is set, so page 0 and position 0 are
// placeholders Add receives.
int32_t TKestrel0712::NewStaticOutline(int32_t Parent, Bytes Title) {
  return Outlines(CurrentDocument).Add(Parent, Title, false, 0, 0);
}

int32_t TKestrel0712::RemoveOutline(int32_t OutlineID) {
  return Outlines(CurrentDocument).Remove(OutlineID) ? 1 : 0;
}

// The true flag places OutlineID after SiblingID; MoveOutlineBefore passes false for the other
// side.
int32_t TKestrel0712::MoveOutlineAfter(int32_t OutlineID, int32_t SiblingID) {
  return Outlines(CurrentDocument).Move(OutlineID, SiblingID, true) ? 1 : 0;
}

int32_t TKestrel0712::MoveOutlineBefore(int32_t OutlineID, int32_t SiblingID) {
  return Outlines(CurrentDocument).Move(OutlineID, SiblingID, false) ? 1 : 0;
}

int32_t TKestrel0712::OutlineCount() { return Outlines(CurrentDocument).Count(); }

int32_t TKestrel0712::GetOutlineID(int32_t OutlineIndex) {
  return Outlines(CurrentDocument).IdAt(OutlineIndex);
}

// The navigation calls (first, first child, next, previous, parent) return outline IDs, so the
// tree is walked by feeding one result into the next call.
int32_t TKestrel0712::GetFirstOutline() { return Outlines(CurrentDocument).First(); }

int32_t TKestrel0712::GetFirstChildOutline(int32_t OutlineID) {
  return Outlines(CurrentDocument).FirstChild(OutlineID);
}

int32_t TKestrel0712::GetNextOutline(int32_t OutlineID) {
  return Outlines(CurrentDocument).Next(OutlineID);
}

int32_t TKestrel0712::GetPrevOutline(int32_t OutlineID) {
  return Outlines(CurrentDocument).Prev(OutlineID);
}

int32_t TKestrel0712::GetParentOutline(int32_t OutlineID) {
  return Outlines(CurrentDocument).Parent(OutlineID);
}

Bytes TKestrel0712::OutlineTitle(int32_t OutlineID) {
  return Outlines(CurrentDocument).Title(OutlineID);
}

int32_t TKestrel0712::SetOutlineTitle(int32_t OutlineID, Bytes Title) {
  return Outlines(CurrentDocument).SetTitle(OutlineID, Title) ? 1 : 0;
}

int32_t TKestrel0712::SetOutlineColor(int32_t OutlineID, double Red, double Green, double Blue) {
  return Outlines(CurrentDocument).SetColor(OutlineID, Red, Green, Blue) ? 1 : 0;
}

int32_t TKestrel0712::SetOutlineStyle(int32_t OutlineID, int32_t SetItalic, int32_t SetBold) {
  return Outlines(CurrentDocument).SetStyle(OutlineID, SetItalic, SetBold) ? 1 : 0;
}

int32_t TKestrel0712::OpenOutline(int32_t OutlineID) {
  return Outlines(CurrentDocument).SetOpen(OutlineID, true) ? 1 : 0;
}

int32_t TKestrel0712::CloseOutline(int32_t OutlineID) {
  return Outlines(CurrentDocument).SetOpen(OutlineID, false) ? 1 : 0;
}

// A plain destination is the zoom variant with Zoom set to 0.
int32_t TKestrel0712::SetOutlineDestination(int32_t OutlineID, int32_t DestPage,
                                            double DestPosition) {
  return SetOutlineDestinationZoom(OutlineID, DestPage, DestPosition, 0);
}

int32_t TKestrel0712::SetOutlineDestinationZoom(int32_t OutlineID, int32_t DestPage,
                                                double DestPosition, int32_t Zoom) {
  // Page, position and zoom are all handed to the outline list in one call.
  return Outlines(CurrentDocument).SetDestination(OutlineID, DestPage, DestPosition, Zoom) ? 1 : 0;
}

int32_t TKestrel0712::SetOutlineJavaScript(int32_t OutlineID, Bytes JavaScript) {
  return Outlines(CurrentDocument).SetJavaScript(OutlineID, JavaScript) ? 1 : 0;
}

int32_t TKestrel0712::SetOutlineWebLink(int32_t OutlineID, Bytes Link) {
  return Outlines(CurrentDocument).SetWebLink(OutlineID, Link) ? 1 : 0;
}

int32_t TKestrel0712::SetOutlineOpenFile(int32_t OutlineID, Bytes FileName) {
  return Outlines(CurrentDocument).SetOpenFile(OutlineID, FileName) ? 1 : 0;
}

Bytes TKestrel0712::GetOutlineWebLink(int32_t OutlineID) {
  return Outlines(CurrentDocument).WebLink(OutlineID);
}

Bytes TKestrel0712::GetOutlineOpenFile(int32_t OutlineID) {
  return Outlines(CurrentDocument).OpenFile(OutlineID);
}

// The outline's destination array is turned into a page number. An outline with no destination
// gives 0.
int32_t TKestrel0712::GetOutlinePage(int32_t OutlineID) {
  TPDFArray* destination = Outlines(CurrentDocument).Destination(OutlineID);
  return destination ? Destinations(CurrentDocument).PageNumber(*destination) : 0;
}

// The destination array is mapped to a destination ID, which GetDestPage, GetDestType and
// GetDestValue accept. The pointer is handed to IdOf even when the outline has none.
int32_t TKestrel0712::GetOutlineDest(int32_t OutlineID) {
  TPDFArray* destination = Outlines(CurrentDocument).Destination(OutlineID);
  return Destinations(CurrentDocument).IdOf(destination);
}

// An unknown DestID gives 0, the same value used for "no page".
int32_t TKestrel0712::GetDestPage(int32_t DestID) {
  TPDFArray* destination = Destinations(CurrentDocument).Find(DestID);
  return destination ? Destinations(CurrentDocument).PageNumber(*destination) : 0;
}

int32_t TKestrel0712::GetDestType(int32_t DestID) {
  TPDFArray* destination = Destinations(CurrentDocument).Find(DestID);
  // Type is a static on the destinations class, so it reads only the array itself.
  return destination ? TPDFDestinations::Type(*destination) : 0;
}

// An unknown DestID returns 0.0, which cannot be told apart from a real value of zero.
double TKestrel0712::GetDestValue(int32_t DestID, int32_t ValueKey) {
  TPDFArray* destination = Destinations(CurrentDocument).Find(DestID);
  return destination ? Destinations(CurrentDocument).Value(*destination, ValueKey) : 0;
}

}  // namespace kestrel
