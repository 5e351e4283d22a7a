// Copying objects from one document into another.
//
// A copier carries values of a source document into a target document's
// pool. Direct values are copied member by member; each indirect object a
// copied value refers to is copied into the target once, as a new indirect
// object, and every reference to it (cycles included) is written as a
// reference to that copy. Streams keep their stored, still encoded data.
// Only what the copied values reach is copied, so nothing of the source
// that the caller did not ask for comes along.
//
// The work is linear in the number of objects copied: each source object
// is parsed, copied and, when it was parsed only for the copy, let go of
// again.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "objects/Structure.h"

namespace kestrel {

class TPDFDocument;

class TObjectCopier {
 public:
  TObjectCopier(TPDFDocument& target, TPDFDocument& source);
  TObjectCopier(const TObjectCopier&) = delete;
  TObjectCopier& operator=(const TObjectCopier&) = delete;

  // References to source object (number, generation) are written as
  // references to target object (targetNumber, targetGeneration) instead
  // of a copy. Set before the first copy that may meet the object.
  void Redirect(int32_t number, int32_t generation, int32_t targetNumber, int32_t targetGeneration);
  // Called with each source indirect object met for the first time; when
  // it returns true with a target number and generation filled in, the
  // object is redirected there instead of copied.
  std::function<bool(const TPDFObject& source, int32_t& number, int32_t& generation)> RedirectOther;

  // A new value in the target's pool that is a copy of `value` (a value of
  // the source's pool). The indirect objects it reaches are copied by
  // Finish, so call Finish before the target is used.
  TPDFObject* Copy(const TPDFObject* value);
  // A reference in the target to the copy of source object (number,
  // generation); a direct null when the source has no such object.
  TPDFObject* Reference(int32_t number, int32_t generation);
  // Copies every indirect object still waiting.
  void Finish();

  // The target object number the source object (number, generation) was
  // copied or redirected to; 0 when it was not met.
  int32_t TargetNumber(int32_t number, int32_t generation) const;

 private:
  struct Pending {
    int32_t Number, Generation;  // in the source
    TPDFObject* Copy;            // the target's empty object to fill
    bool WasLoaded;              // the source object was parsed before
  };
  TPDFObject* CopyDirect(const TPDFObject* value, int depth);
  void Fill(const Pending& pending);

  TPDFDocument& target_;
  TPDFDocument& source_;
  TPDFStructure& pool_;
  struct Target {
    int32_t Number, Generation;
  };
  // Source (number, generation) packed into 64 bits, to where its copy is.
  std::unordered_map<uint64_t, Target> map_;
  std::vector<Pending> pending_;
};

}  // namespace kestrel
