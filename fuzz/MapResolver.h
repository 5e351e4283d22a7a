// A resolver over objects made in memory, for fuzz targets that build a
// page around the fuzzer's bytes.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>

#include "content/Resolver.h"
#include "objects/Structure.h"

namespace kestrel::fuzz {

// Objects by number in one pool, streams holding their data plain.
class TMapResolver final : public TResolver {
 public:
  TPDFObject* Resolve(int32_t number, int32_t) override {
    const auto found = objects.find(number);
    return found == objects.end() ? nullptr : found->second;
  }
  bool DecodedData(const TPDFStream& stream, Bytes& out) override {
    out = stream.RawData();
    return true;
  }
  void Add(int32_t number, TPDFObject* obj) {
    obj->IsIndirect = true;
    obj->IndirectNumber = number;
    objects[number] = obj;
  }
  TPDFStream* AddStream(int32_t number, std::string_view dict, std::string_view data) {
    TPDFStream* stream = pool.NewStream(Bytes(data));
    stream->Dictionary()->CopyFrom(pool.Parse(dict)->AsDictionary());
    Add(number, stream);
    return stream;
  }

  TPDFStructure pool;
  std::map<int32_t, TPDFObject*> objects;
};

}  // namespace kestrel::fuzz
