#include "engine/trie_storage.h"

#include <cstring>

#include "engine/messages.h"
#include "engine/module_heap.h"
#include "engine/report_message.h"

namespace syllabix {
namespace {

// Appends one chunk reference, growing the list by doubling. 0 when the list
// cannot grow.
int appendChunk(ChunkList& list, void* chunk) {
  if (list.count == list.capacity) {
    const std::uint32_t grown = list.capacity == 0 ? 16 : list.capacity * 2;
    if (grown <= list.capacity) return 0;
    auto** chunks = static_cast<void**>(checkedAlloc(sizeof(void*) * grown));
    if (chunks == nullptr) return 0;
    if (list.count > 0) std::memcpy(chunks, list.chunks, sizeof(void*) * list.count);
    releaseBlock(list.chunks);
    list.chunks = chunks;
    list.capacity = grown;
  }
  list.chunks[list.count++] = chunk;
  return 1;
}

void releaseChunks(ChunkList& list) {
  for (std::uint32_t i = 0; i < list.count; ++i) releaseBlock(list.chunks[i]);
  releaseBlock(list.chunks);
  list = {};
}

// A new chunk of size bytes on the list, or none (storageRefused set).
void* addChunk(TrieStorage& storage, ChunkList& list, std::size_t size) {
  void* chunk = checkedAlloc(size);
  if (chunk == nullptr || !appendChunk(list, chunk)) {
    releaseBlock(chunk);
    storage.storageRefused = 1;
    return nullptr;
  }
  return chunk;
}

}  // namespace

int addNodeChunk(TrieStorage& storage) {
  return addChunk(storage, storage.nodeChunks, nodeChunkBytes) != nullptr ? 1 : 0;
}

void refuseStorage(TrieStorage& storage) {
  if (!storage.storageRefused) reportMessage(messageOutOfMemory);
  storage.storageRefused = 1;
}

void refuseNodeNumber(TrieStorage& storage) {
  if (storage.width == NodeWidth::narrow) {
    storage.widthFull = 1;
    return;
  }
  refuseStorage(storage);
}

int widenNodes(TrieStorage& storage) {
  const ChunkList narrow = storage.nodeChunks;
  storage.nodeChunks = {};
  const std::uint32_t chunks = (storage.nodeCount >> nodeChunkShift<WideNode>) + 1;
  for (std::uint32_t i = 0; i < chunks; ++i) {
    if (!addNodeChunk(storage)) {
      releaseChunks(storage.nodeChunks);
      storage.nodeChunks = narrow;
      return 0;
    }
  }
  for (std::uint32_t number = 1; number <= storage.nodeCount; ++number) {
    const NarrowNode& from = static_cast<const NarrowNode*>(narrow.chunks[number >> nodeChunkShift<NarrowNode>])
        [number & (nodesPerChunk<NarrowNode> - 1)];
    WideNode& to = nodeAt<WideNode>(storage, number);
    to.record = from.record;
    for (int slot = 0; slot < alphabetSize; ++slot) to.children[slot] = from.children[slot];
  }
  ChunkList released = narrow;
  releaseChunks(released);
  storage.width = NodeWidth::wide;
  storage.widthFull = 0;
  return 1;
}

int initStorage(TrieStorage& storage, NodeWidth width) {
  storage = {};
  storage.width = width;
  const std::uint32_t root = width == NodeWidth::narrow ? newNode<NarrowNode>(storage) : newNode<WideNode>(storage);
  return root == rootNode ? 1 : 0;
}

void releaseStorage(TrieStorage& storage) {
  releaseChunks(storage.nodeChunks);
  releaseChunks(storage.recordChunks);
  releaseChunks(storage.byteChunks);
  storage.nodeCount = 0;
  storage.recordCount = 0;
  storage.byteCursor = nullptr;
  storage.bytesLeft = 0;
  storage.byteTotal = 0;
}

int addRecordChunk(TrieStorage& storage) {
  return addChunk(storage, storage.recordChunks, sizeof(StoredRecord) * recordsPerChunk) != nullptr ? 1 : 0;
}

unsigned char* takeBytes(TrieStorage& storage, std::size_t size) {
  size = (size + pieceAlignment - 1) & ~(pieceAlignment - 1);
  if (size > storage.bytesLeft) {
    const std::size_t chunkSize = size > byteChunkBytes ? size : byteChunkBytes;
    auto* chunk = static_cast<unsigned char*>(addChunk(storage, storage.byteChunks, chunkSize));
    if (chunk == nullptr) return nullptr;
    storage.byteCursor = chunk;
    storage.bytesLeft = chunkSize;
    storage.byteTotal += chunkSize;
  }
  unsigned char* bytes = storage.byteCursor;
  storage.byteCursor += size;
  storage.bytesLeft -= size;
  return bytes;
}

void giveBackBytes(TrieStorage& storage, unsigned char* from) {
  if (storage.byteChunks.count == 0) return;
  auto* chunk = static_cast<unsigned char*>(storage.byteChunks.chunks[storage.byteChunks.count - 1]);
  if (from < chunk || from > storage.byteCursor) return;
  storage.bytesLeft += static_cast<std::size_t>(storage.byteCursor - from);
  storage.byteCursor = from;
}

std::size_t nodeChunkTotal(const TrieStorage& storage) { return nodeChunkBytes * storage.nodeChunks.count; }

std::size_t otherChunkTotal(const TrieStorage& storage) {
  const std::size_t lists =
      sizeof(void*) * (storage.nodeChunks.capacity + storage.recordChunks.capacity + storage.byteChunks.capacity);
  return lists + sizeof(StoredRecord) * recordsPerChunk * storage.recordChunks.count + storage.byteTotal;
}

}  // namespace syllabix
