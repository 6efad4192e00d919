// One LV2 plug-in instance as a block-based host runs it: every port connected to a buffer of
// the host, control inputs at their defaults unless set, and the time spent inside run(). The
// tests use it too, to instantiate with exactly what a given host passes.
#pragma once

#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zv::bench
{

class Lv2Plugin
{
public:
    // Instantiates `uri` from `world` at `rate` for blocks of at most `maxBlock` samples, with
    // the named control inputs set and the given patch:Set messages (parameter URI -> value)
    // sent with the first block. `features` is what instantiate gets; without it, a usual host's
    // set (URID map and unmap, options with the block length and rate, bounded block length).
    // Throws std::runtime_error when the plug-in cannot be run.
    Lv2Plugin(LilvWorld* world, const std::string& uri, double rate, std::uint32_t maxBlock,
              const std::map<std::string, float>& controls,
              const std::map<std::string, float>& parameters,
              const LV2_Feature* const* features = nullptr);
    ~Lv2Plugin();
    Lv2Plugin(const Lv2Plugin&) = delete;
    Lv2Plugin& operator=(const Lv2Plugin&) = delete;

    std::size_t numInputs() const { return inputs_.size(); }
    std::size_t numOutputs() const { return outputs_.size(); }
    float* input(std::size_t i) { return inputs_[i].data(); }
    const float* output(std::size_t i) const { return outputs_[i].data(); }

    // Runs one block of `count` samples from the input buffers into the output buffers and
    // returns the seconds spent inside the plug-in's run().
    double run(std::uint32_t count);

    const std::string& name() const { return name_; }
    // For what a host does beside running it, such as restoring a state.
    LilvInstance* instance() const { return instance_; }
    std::uint32_t urid(const char* uri);
    // A control port's value by its symbol (the latency output among them); NaN when none.
    float control(const std::string& symbol) const;

    // The process-wide URID table every instance uses, for a host's own feature list.
    static LV2_URID_Map* uridMap();
    static LV2_URID_Unmap* uridUnmap();

private:
    struct AtomPort
    {
        std::uint32_t index;
        bool input;
        std::vector<std::uint64_t> buffer; // 8-byte aligned, as atoms must be
    };

    void writeSequence(AtomPort& port, bool withParameters);

    std::string name_;
    LilvInstance* instance_ = nullptr;
    std::vector<std::vector<float>> inputs_;
    std::vector<std::vector<float>> outputs_;
    std::vector<float> controls_;
    std::map<std::string, std::uint32_t> controlIndex_;
    std::vector<AtomPort> atoms_;
    std::map<std::string, float> parameters_;
    bool parametersSent_ = false;
};

} // namespace zv::bench
