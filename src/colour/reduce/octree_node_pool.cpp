/*
 * Chains node blocks backwards from the newest, so that release can follow the links and free them
 * all.
 */
#include "colour/reduce/octree_node_pool.h"

#include "frame/allocator.h"

namespace tvx {

OctreeNode* OctreeNodePool::Take() {
    if (used_ == kBlockNodes) {
        // New blocks come zero-filled from the allocator.
        auto* block = static_cast<Block*>(MemAlloc(sizeof(Block)));
        // Nothing has changed yet, so a later call simply tries again.
        if (!block) return nullptr;
        block->previous = last_;
        last_ = block;
        used_ = 0;
        ++blocks_;
    }
    return &last_->nodes[used_++];
}

void OctreeNodePool::Release() {
    while (last_) {
        Block* previous = last_->previous;
        MemFree(last_);
        last_ = previous;
    }
    // Counts as full, so the next Take allocates a block instead of reading through the null
    // last_.
    used_ = kBlockNodes;
    blocks_ = 0;
}

}  // namespace tvx
