// What the thread pool needs to know of the machine's NUMA nodes, and the two things it
// asks of them: bind the calling thread to a node, and run a job on a thread of a node.
// The memory-placement services provide the real topology; where the system offers no
// such calls the single-node topology below applies.
#pragma once

#include <cstddef>
#include <functional>

namespace kelno {

class NumaTopology {
  public:
    virtual ~NumaTopology() = default;
    virtual std::size_t node_count() const = 0;
    virtual std::size_t cpu_count(std::size_t node) const = 0;
    // Bind threads under policy "auto" whatever their number (a custom affinity).
    virtual bool binding_requested() const = 0;
    // Binds the calling thread to the node; ends the process with status 1 when it cannot.
    virtual void bind_current_thread(std::size_t node) const = 0;
    // Runs the job on a new thread bound to the node and joins it.
    virtual void run_on_node(std::size_t node, const std::function<void()>& job) const = 0;
};

// One node holding every hardware thread; binding does nothing.
class SingleNodeTopology final : public NumaTopology {
  public:
    std::size_t node_count() const override { return 1; }
    std::size_t cpu_count(std::size_t node) const override;
    bool binding_requested() const override { return false; }
    void bind_current_thread(std::size_t) const override {}
    void run_on_node(std::size_t, const std::function<void()>& job) const override;
};

}  // namespace kelno
