// Nodes of one quantiser run, handed out in order from blocks of 2048. Nodes
// are never returned one by one: every block goes back when the pool is
// released or destroyed.
#pragma once

#include <cstdint>

#include "colour/reduce/octree_node.h"

namespace tvx {

class OctreeNodePool {
public:
    static constexpr std::uint32_t kBlockNodes = 2048;

    OctreeNodePool() = default;
    ~OctreeNodePool() { Release(); }
    OctreeNodePool(const OctreeNodePool&) = delete;
    OctreeNodePool& operator=(const OctreeNodePool&) = delete;

    // A zeroed node, or null when no block can be had.
    OctreeNode* Take();
    void Release();
    std::uint32_t BlockCount() const { return blocks_; }

private:
    struct Block {
        Block* previous;
        OctreeNode nodes[kBlockNodes];
    };
    Block* last_ = nullptr;
    std::uint32_t used_ = kBlockNodes;  // nodes handed out from the last block
    std::uint32_t blocks_ = 0;
};

}  // namespace tvx
