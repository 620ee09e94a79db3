// The hdf5 format: NAME.h5, an HDF5 file with a superblock of version 2 and
// 8-byte addresses and lengths throughout, so that a file past 4 GiB takes
// the same path as a small one. One group per capture group (/analog,
// /digital, /math, a log's group), in each `time` and a dataset per channel
// named as the npz arrays without the group's prefix (float64; digital
// lines uint8 0/1), a channel of its own time base also `<channel>_time`.
// Attributes: `units` on every dataset, `sample_interval` and `first_time`
// on every group, `tarnwick_info` (the capture's facts as JSON) and `source`
// on the root; the strings are variable-length UTF-8, as h5py writes a str.
//
// The data comes first, streamed: each dataset contiguous, or with
// --compression gzip in deflated chunks indexed by a version-1 B-tree. The
// metadata follows once the data's places are known: the strings in one
// global heap collection, then the object headers (version 2) of the
// datasets, the groups and the root, each group's links held in its own
// header. The superblock at the start is written again at the end with the
// file's end and the root's address.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "export/array_stream.h"
#include "export/byte_text.h"
#include "export/output_file.h"
#include "platform/checksums.h"
#include "platform/output_names.h"
#include "platform/platform.h"

namespace exports {

namespace {

constexpr std::uint64_t kUndefined = ~std::uint64_t{0};  // an address that is not there
constexpr int kDeflateLevel = Z_BEST_SPEED;

// The header messages used here, by their type number.
enum MessageType : std::uint8_t {
  kDataspace = 0x01,
  kLinkInfo = 0x02,
  kDatatype = 0x03,
  kFillValue = 0x05,
  kLink = 0x06,
  kLayout = 0x08,
  kGroupInfo = 0x0A,
  kFilterPipeline = 0x0B,
  kAttribute = 0x0C,
};

void PutByte(std::string& out, unsigned value) { out += static_cast<char>(value); }

// Version 2: signature, sizes of offsets and lengths (8), no extension.
std::string Superblock(std::uint64_t endOfFile, std::uint64_t rootHeader) {
  std::string block("\x89HDF\r\n\x1a\n", 8);
  PutByte(block, 2);  // version
  PutByte(block, 8);  // size of offsets
  PutByte(block, 8);  // size of lengths
  PutByte(block, 0);  // consistency flags
  PutU64(block, 0);   // base address
  PutU64(block, kUndefined);  // superblock extension
  PutU64(block, endOfFile);
  PutU64(block, rootHeader);
  PutU32(block, Lookup3(block.data(), block.size()));
  return block;
}

struct Message {
  MessageType type;
  std::string body;  // at most 64 KiB: names and references, never the data
  unsigned flags = 0;  // 1: constant
};

// A version 2 object header of one chunk holding `messages`, with its check sum.
std::string ObjectHeader(const std::vector<Message>& messages) {
  std::string chunk;
  for (const Message& message : messages) {
    PutByte(chunk, message.type);
    PutU16(chunk, static_cast<std::uint16_t>(message.body.size()));
    PutByte(chunk, message.flags);
    chunk += message.body;
  }
  std::string header = "OHDR";
  PutByte(header, 2);  // version
  // Flags: the width of the chunk's size (1, 2 or 4 bytes); no times, no attribute limits.
  if (chunk.size() <= 0xFF) {
    PutByte(header, 0);
    PutByte(header, static_cast<unsigned>(chunk.size()));
  } else if (chunk.size() <= 0xFFFF) {
    PutByte(header, 1);
    PutU16(header, static_cast<std::uint16_t>(chunk.size()));
  } else {
    PutByte(header, 2);
    PutU32(header, static_cast<std::uint32_t>(chunk.size()));
  }
  header += chunk;
  PutU32(header, Lookup3(header.data(), header.size()));
  return header;
}

// Datatypes (version 1): IEEE double, unsigned byte, variable-length UTF-8 string.
std::string DoubleType() {
  std::string type;
  PutByte(type, 0x11);  // version 1, floating point
  PutByte(type, 0x20);  // little-endian, the mantissa's leading bit implied
  PutByte(type, 63);    // the sign's bit
  PutByte(type, 0);
  PutU32(type, 8);
  PutU16(type, 0);      // bit offset
  PutU16(type, 64);     // precision
  PutByte(type, 52);    // exponent: location and size
  PutByte(type, 11);
  PutByte(type, 0);     // mantissa: location and size
  PutByte(type, 52);
  PutU32(type, 1023);   // exponent bias
  return type;
}

std::string ByteType() {
  std::string type;
  PutByte(type, 0x10);  // version 1, fixed point: little-endian, unsigned
  type.append(3, '\0');
  PutU32(type, 1);
  PutU16(type, 0);
  PutU16(type, 8);
  return type;
}

std::string StringType() {
  std::string type;
  PutByte(type, 0x19);  // version 1, variable length
  PutByte(type, 0x01);  // a string, null-terminated
  PutByte(type, 0x01);  // UTF-8
  PutByte(type, 0);
  PutU32(type, 16);     // length, collection address, index
  return type + ByteType();
}

// Dataspaces (version 2): a scalar, or a vector of `count` elements.
std::string ScalarSpace() { return std::string("\x02\x00\x00\x00", 4); }

std::string VectorSpace(std::uint64_t count) {
  std::string space("\x02\x01\x00\x01", 4);
  PutU64(space, count);
  return space;
}

// An attribute message (version 3) of an ASCII name.
Message AttributeMessage(const std::string& name, const std::string& type, const std::string& space,
                  const std::string& data) {
  std::string body;
  PutByte(body, 3);  // version
  PutByte(body, 0);  // neither type nor space shared
  PutU16(body, static_cast<std::uint16_t>(name.size() + 1));
  PutU16(body, static_cast<std::uint16_t>(type.size()));
  PutU16(body, static_cast<std::uint16_t>(space.size()));
  PutByte(body, 0);  // the name is ASCII
  body += name;
  body += '\0';
  return {kAttribute, body + type + space + data};
}

Message DoubleAttribute(const std::string& name, double value) {
  std::string data;
  PutLittle(data, value);
  return AttributeMessage(name, DoubleType(), ScalarSpace(), data);
}

// The strings of the attributes, held in one global heap collection at a
// known address; each string's attribute holds its length, the collection's
// address and its index there.
class StringHeap {
 public:
  explicit StringHeap(std::uint64_t address) : address_(address) {}

  Message Attribute(const std::string& name, const std::string& text) {
    texts_.push_back(text);
    std::string reference;
    PutU32(reference, static_cast<std::uint32_t>(text.size()));
    PutU64(reference, address_);
    PutU32(reference, static_cast<std::uint32_t>(texts_.size()));  // indexes start at 1
    return AttributeMessage(name, StringType(), ScalarSpace(), reference);
  }

  // The collection: at least 4 KiB (the least a reader takes), the rest free space.
  std::string Collection() const {
    std::string objects;
    for (std::size_t i = 0; i < texts_.size(); ++i) {
      PutU16(objects, static_cast<std::uint16_t>(i + 1));
      PutU16(objects, 0);  // reference count
      PutU32(objects, 0);
      PutU64(objects, texts_[i].size());
      objects += texts_[i];
      objects.append((8 - texts_[i].size() % 8) % 8, '\0');
    }
    constexpr std::size_t kHeader = 16, kLeast = 4096;
    const std::size_t used = kHeader + objects.size();
    const std::size_t size = std::max(used, kLeast);
    std::string collection = "GCOL";
    PutByte(collection, 1);
    collection.append(3, '\0');
    PutU64(collection, size);
    collection += objects;
    if (size - used >= 16) {  // the free space, as object 0
      PutU16(collection, 0);
      PutU16(collection, 0);
      PutU32(collection, 0);
      PutU64(collection, size - used);
    }
    collection.resize(size, '\0');
    return collection;
  }

  bool Fits() const { return texts_.size() < 0xFFFF; }

 private:
  std::uint64_t address_;
  std::vector<std::string> texts_;
};

// Where a dataset's data went.
struct DatasetPlace {
  std::uint64_t address = kUndefined;  // the contiguous data, or the root of the chunks' B-tree
  std::uint64_t chunkRows = 0;         // 0: contiguous
  double firstValue = std::numeric_limits<double>::quiet_NaN();
};

struct Chunk {
  std::uint64_t address;
  std::uint32_t size;
};

// The version-1 B-tree of a dataset's chunks (node type 1). Every node has
// room for 64 entries (2K, with the K of 32 that a version 2 superblock
// implies) and takes that room whole.
constexpr std::size_t kNodeEntries = 64;
constexpr std::size_t kKeyBytes = 4 + 4 + 2 * 8;
constexpr std::size_t kNodeBytes = 24 + kNodeEntries * 8 + (kNodeEntries + 1) * kKeyBytes;

// A key: a chunk's stored size, its filter mask and its offset in rows (and
// 0 for the element); a node's last key is the offset past its last chunk.
std::string ChunkKey(std::uint32_t size, std::uint64_t row) {
  std::string key;
  PutU32(key, size);
  PutU32(key, 0);  // every filter applied
  PutU64(key, row);
  PutU64(key, 0);
  return key;
}

// Writes the nodes, leaves first; returns the root's address, or kUndefined
// when a write failed.
std::uint64_t WriteChunkIndex(OutputFile& file, const std::vector<Chunk>& chunks, std::uint64_t chunkRows) {
  struct Entry {
    std::string key;
    std::uint64_t child;
  };
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    entries.push_back({ChunkKey(chunks[i].size, i * chunkRows), chunks[i].address});
  }
  const std::string end = ChunkKey(0, chunks.size() * chunkRows);
  for (unsigned level = 0;; ++level) {
    const std::size_t nodes = (entries.size() + kNodeEntries - 1) / kNodeEntries;
    const std::uint64_t first = file.Position();
    const auto at = [&](std::size_t n) { return n < nodes ? first + n * kNodeBytes : kUndefined; };
    std::string out;
    std::vector<Entry> parents;
    for (std::size_t n = 0; n < nodes; ++n) {
      const std::size_t begin = n * kNodeEntries, last = std::min(begin + kNodeEntries, entries.size());
      const std::size_t start = out.size();
      out += "TREE";
      PutByte(out, 1);  // chunks
      PutByte(out, level);
      PutU16(out, static_cast<std::uint16_t>(last - begin));
      PutU64(out, n > 0 ? at(n - 1) : kUndefined);
      PutU64(out, at(n + 1));
      for (std::size_t i = begin; i < last; ++i) {
        out += entries[i].key;
        PutU64(out, entries[i].child);
      }
      out += last < entries.size() ? entries[last].key : end;
      out.resize(start + kNodeBytes, '\0');
      parents.push_back({entries[begin].key, at(n)});
    }
    if (!file.Write(out)) return kUndefined;
    if (nodes == 1) return first;
    entries = std::move(parents);
  }
}

// A zlib stream of `size` bytes, as the deflate filter stores a chunk.
bool Deflate(const std::uint8_t* bytes, std::size_t size, std::vector<std::uint8_t>& out) {
  uLongf length = compressBound(static_cast<uLong>(size));
  out.resize(length);
  if (compress2(out.data(), &length, bytes, static_cast<uLong>(size), kDeflateLevel) != Z_OK) return false;
  out.resize(length);
  return true;
}

// A dataset's chunks as they are written: a piece that is one whole chunk
// comes deflated from the thread that filled it (piece.check 1); other
// pieces (a sample log's, or any when the chunks are smaller than the
// pieces) are gathered into chunks here and deflated in order.
class ChunkWriter {
 public:
  ChunkWriter(OutputFile& file, std::uint64_t chunkBytes, std::uint64_t totalBytes)
      : file_(file), chunkBytes_(chunkBytes), totalBytes_(totalBytes) {}

  static bool Make(ArrayPiece& piece, std::uint64_t chunkBytes) {
    piece.check = piece.bytes.size() <= chunkBytes && Deflate(piece.bytes.data(), piece.bytes.size(), piece.made);
    return true;
  }

  bool Put(const ArrayPiece& piece) {
    const std::uint8_t* bytes = piece.bytes.data();
    std::size_t left = piece.bytes.size();
    if (pending_.empty() && piece.check == 1 && (left == chunkBytes_ || taken_ + left == totalBytes_)) {
      taken_ += left;
      return WriteChunk(piece.made);
    }
    while (left > 0) {
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunkBytes_ - pending_.size()));
      pending_.insert(pending_.end(), bytes, bytes + take);
      bytes += take;
      left -= take;
      taken_ += take;
      if (pending_.size() == chunkBytes_ || taken_ == totalBytes_) {
        if (!Deflate(pending_.data(), pending_.size(), deflated_) || !WriteChunk(deflated_)) return false;
        pending_.clear();
      }
    }
    return true;
  }

  const std::vector<Chunk>& Chunks() const { return chunks_; }

 private:
  bool WriteChunk(const std::vector<std::uint8_t>& deflated) {
    chunks_.push_back({file_.Position(), static_cast<std::uint32_t>(deflated.size())});
    return file_.Write(deflated.data(), deflated.size());
  }

  OutputFile& file_;
  std::uint64_t chunkBytes_;
  std::uint64_t totalBytes_;
  std::uint64_t taken_ = 0;
  std::vector<std::uint8_t> pending_;
  std::vector<std::uint8_t> deflated_;
  std::vector<Chunk> chunks_;
};

// The array's data: contiguous, or in deflated chunks and their B-tree.
ResultCode WriteData(const ExportPlan& plan, const ExportArray& array, OutputFile& file, std::uint64_t chunkBytes,
                     ArrayPieces& pieces, Progress& progress, DatasetPlace& place) {
  const std::uint64_t element = ElementBytes(array);
  const std::uint64_t totalBytes = array.time.count * element;
  if (totalBytes == 0) return RC_OK;
  const auto noteFirst = [&](const ArrayPiece& piece) {
    if (array.isTime && std::isnan(place.firstValue) && piece.bytes.size() >= sizeof(double)) {
      std::memcpy(&place.firstValue, piece.bytes.data(), sizeof(double));
    }
  };
  if (plan.settings.compression == options::Compression::None) {
    place.address = file.Position();
    return StreamArrayPieces(plan, array, progress, pieces, [](ArrayPiece&) { return true; },
                             [&](const ArrayPiece& piece) {
                               noteFirst(piece);
                               return file.Write(piece.bytes.data(), piece.bytes.size());
                             });
  }
  place.chunkRows = std::min(array.time.count, chunkBytes / element);
  const std::uint64_t bytesPerChunk = place.chunkRows * element;
  ChunkWriter chunks(file, bytesPerChunk, totalBytes);
  const ResultCode code = StreamArrayPieces(
      plan, array, progress, pieces, [&](ArrayPiece& piece) { return ChunkWriter::Make(piece, bytesPerChunk); },
      [&](const ArrayPiece& piece) {
        noteFirst(piece);
        return chunks.Put(piece);
      });
  if (code != RC_OK) return code;
  place.address = WriteChunkIndex(file, chunks.Chunks(), place.chunkRows);
  return place.address == kUndefined ? RC_WRITE_FAILED : RC_OK;
}

// A dataset's header: its shape, type, storage and `units`.
std::string DatasetHeader(const ExportArray& array, const DatasetPlace& place, const std::string& units,
                          StringHeap& strings) {
  const std::uint64_t element = ElementBytes(array);
  std::string fill;
  PutByte(fill, 3);  // version; allocated late (contiguous) or by chunk, filled if set, the default fill
  PutByte(fill, (place.chunkRows > 0 ? 3 : 2) | (2 << 2));
  std::string layout;
  PutByte(layout, 3);  // version
  std::vector<Message> messages = {{kDataspace, VectorSpace(array.time.count)},
                                   {kDatatype, array.isLevels ? ByteType() : DoubleType(), 1},
                                   {kFillValue, fill}};
  if (place.chunkRows == 0) {
    PutByte(layout, 1);  // contiguous
    PutU64(layout, place.address);
    PutU64(layout, array.time.count * element);
    messages.push_back({kLayout, layout});
  } else {
    PutByte(layout, 2);  // chunked
    PutByte(layout, 2);  // the row and the element
    PutU64(layout, place.address);
    PutU32(layout, static_cast<std::uint32_t>(place.chunkRows));
    PutU32(layout, static_cast<std::uint32_t>(element));
    messages.push_back({kLayout, layout});
    std::string filters;
    PutByte(filters, 2);  // version
    PutByte(filters, 1);  // one filter: deflate, required, its level
    PutU16(filters, 1);
    PutU16(filters, 0);
    PutU16(filters, 1);
    PutU32(filters, kDeflateLevel);
    messages.push_back({kFilterPipeline, filters});
  }
  messages.push_back(strings.Attribute("units", units));
  return ObjectHeader(messages);
}

// A group's header: its links (held in the header itself) and attributes.
struct Link {
  std::string name;
  std::uint64_t address;
};

std::string GroupHeader(const std::vector<Link>& links, std::vector<Message> attributes) {
  std::string linkInfo;
  PutByte(linkInfo, 0);  // version; no creation order
  PutByte(linkInfo, 0);
  PutU64(linkInfo, kUndefined);  // no fractal heap: the links are in the header
  PutU64(linkInfo, kUndefined);  // no name index
  std::vector<Message> messages = {{kLinkInfo, linkInfo}, {kGroupInfo, std::string(2, '\0')}};
  for (const Link& link : links) {
    std::string body;
    PutByte(body, 1);  // version
    const bool longName = link.name.size() > 0xFF;
    PutByte(body, longName ? 1 : 0);  // a hard link; the name's length in 1 or 2 bytes
    if (longName) PutU16(body, static_cast<std::uint16_t>(link.name.size()));
    else PutByte(body, static_cast<unsigned>(link.name.size()));
    body += link.name;
    PutU64(body, link.address);
    messages.push_back({kLink, body});
  }
  messages.insert(messages.end(), attributes.begin(), attributes.end());
  return ObjectHeader(messages);
}

std::string Hdf5FileName(const ExportPlan& plan) { return names::WholeFileName(plan.baseName, "h5"); }

// The metadata after the data: strings, datasets, groups, root. Returns the
// root's address (the metadata starting at `start`).
std::uint64_t Metadata(const ExportPlan& plan, const std::vector<DatasetPlace>& places, std::uint64_t start,
                       std::string& out) {
  StringHeap strings(start);
  std::vector<std::string> datasets;
  for (std::size_t i = 0; i < plan.arrays.size(); ++i) {
    const ExportArray& array = plan.arrays[i];
    const std::string units = array.isTime ? "s" : plan.info.groups[array.group].channels[array.channel].unit;
    datasets.push_back(DatasetHeader(array, places[i], units, strings));
  }
  const std::size_t separator = platform::LastFolderSeparator(plan.inputPath);
  const std::string source = separator == std::string::npos ? plan.inputPath : plan.inputPath.substr(separator + 1);
  const std::vector<Message> rootAttributes = {strings.Attribute("tarnwick_info", plan.infoJson),
                                               strings.Attribute("source", source)};
  out = strings.Collection();
  std::vector<std::uint64_t> datasetAt;
  for (const std::string& header : datasets) {
    datasetAt.push_back(start + out.size());
    out += header;
  }
  // The groups in the order of their arrays, each with its datasets.
  std::vector<Link> groups;
  for (std::size_t first = 0; first < plan.arrays.size();) {
    const std::size_t g = plan.arrays[first].group;
    const capture::GroupInfo& group = plan.info.groups[g];
    std::vector<Link> links;
    double firstTime = group.firstTime;
    std::size_t i = first;
    for (; i < plan.arrays.size() && plan.arrays[i].group == g; ++i) {
      const ExportArray& array = plan.arrays[i];
      const std::string prefix = group.name + "_";
      links.push_back({array.name.starts_with(prefix) ? array.name.substr(prefix.size()) : array.name, datasetAt[i]});
      if (array.isTime && !array.time.ownTimes && !std::isnan(places[i].firstValue)) firstTime = places[i].firstValue;
    }
    groups.push_back({group.name, start + out.size()});
    out += GroupHeader(links, {DoubleAttribute("sample_interval", group.sampleInterval),
                               DoubleAttribute("first_time", firstTime)});
    first = i;
  }
  const std::uint64_t root = start + out.size();
  out += GroupHeader(groups, rootAttributes);
  return strings.Fits() ? root : kUndefined;
}

}  // namespace

std::vector<std::string> Hdf5FileNames(const ExportPlan& plan) { return {Hdf5FileName(plan)}; }

ResultCode WriteHdf5File(const ExportPlan& plan, Progress& progress, std::string& message, const Hdf5Layout& layout) {
  OutputFile file(plan.folder, Hdf5FileName(plan));
  const auto failed = [&] {
    message = file.FailureText();
    return RC_WRITE_FAILED;
  };
  if (!file.Open() || !file.Write(Superblock(kUndefined, kUndefined)) || !file.Skip(layout.skippedBytes)) {
    return failed();
  }
  const std::uint64_t chunkBytes =
      layout.chunkBytes > 0 ? std::max<std::uint64_t>(layout.chunkBytes, 8) : kArrayPieceBytes;
  ArrayPieces pieces;
  std::vector<DatasetPlace> places(plan.arrays.size());
  for (std::size_t i = 0; i < plan.arrays.size(); ++i) {
    const ResultCode code = WriteData(plan, plan.arrays[i], file, chunkBytes, pieces, progress, places[i]);
    if (code == RC_WRITE_FAILED) return failed();
    if (code != RC_OK) return code;
  }
  std::string metadata;
  const std::uint64_t root = Metadata(plan, places, file.Position(), metadata);
  if (root == kUndefined) {
    message = "the capture has more channels than one HDF5 file of Tarnwick holds";
    return RC_WRITE_FAILED;
  }
  if (!file.Write(metadata)) return failed();
  const std::string superblock = Superblock(file.Position(), root);
  if (!file.WriteAt(0, superblock.data(), superblock.size())) return failed();
  return plan.outputs->Add(file, message) ? RC_OK : RC_WRITE_FAILED;
}

ResultCode WriteHdf5File(const ExportPlan& plan, Progress& progress, std::string& message) {
  return WriteHdf5File(plan, progress, message, Hdf5Layout{});
}

}  // namespace exports
