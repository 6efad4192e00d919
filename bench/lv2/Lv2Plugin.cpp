/*
 * Hosts one LV2 plug-in through lilv so that a single call to it can be timed. The constructor
 * finds the plug-in by URI, instantiates it with the process-wide URID map and unmap and the
 * block-size and sample-rate options, connects every port to a buffer the object owns, and
 * activates it. Each `run` rewrites the atom ports first and times only `lilv_instance_run`.
 * Parameters go out as patch:Set messages on the first `run` that has any, and never after.
 */
#include "bench/lv2/Lv2Plugin.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace zv::bench
{
namespace
{
// One URID table for every plug-in of the process.
std::map<std::string, LV2_URID>& uridTable()
{
    // A function-local static, so the table exists before its first use from any instance, and
    // every URI keeps one ID for the whole process.
    static std::map<std::string, LV2_URID> table;
    return table;
}

LV2_URID mapUri(LV2_URID_Map_Handle, const char* uri)
{
    auto& table = uridTable();
    const auto found = table.find(uri);
    if (found != table.end())
        return found->second;
    // IDs are handed out in order of first request, starting from 1, because LV2 reserves 0 for
    // "no URID". The third new URI gets 3.
    const auto id = static_cast<LV2_URID>(table.size() + 1);
    table.emplace(uri, id);
    return id;
}

const char* unmapUri(LV2_URID_Unmap_Handle, LV2_URID urid)
{
    // A linear scan over the table; an ID that was never handed out yields nullptr.
    for (const auto& [uri, id] : uridTable())
        if (id == urid)
            return uri.c_str();
    return nullptr;
}

// 65 536 bytes per atom port. It is stored as 8192 `uint64_t` so the buffer has the 64-bit
// alignment LV2 atoms need.
constexpr std::size_t atomCapacity = 1 << 16;
} // namespace

Lv2Plugin::Lv2Plugin(LilvWorld* world, const std::string& uri, double rate, std::uint32_t maxBlock,
                     const std::map<std::string, float>& controls,
                     const std::map<std::string, float>& parameters,
                     const LV2_Feature* const* features)
    : parameters_(parameters)
{
    LilvNode* uriNode = lilv_new_uri(world, uri.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uriNode);
    lilv_node_free(uriNode);
    // Lookup goes through every plug-in the world has loaded, so a URI outside the loaded bundles
    // and LV2_PATH fails here.
    if (plugin == nullptr)
        throw std::runtime_error("not found: " + uri + " (is LV2_PATH set?)");
    LilvNode* pluginName = lilv_plugin_get_name(plugin);
    name_ = lilv_node_as_string(pluginName);
    lilv_node_free(pluginName);

    // These have static storage so that the addresses passed in `options` still exist after the
    // constructor returns. Each construction overwrites them with its own block size and rate.
    static std::int32_t blockLength = 0;
    static float sampleRate = 0.0f;
    blockLength = static_cast<std::int32_t>(maxBlock);
    sampleRate = static_cast<float>(rate);
    const LV2_URID intType = mapUri(nullptr, LV2_ATOM__Int);
    const LV2_URID floatType = mapUri(nullptr, LV2_ATOM__Float);
    static LV2_Options_Option options[5];
    // Minimum, maximum and nominal block length all point to the same value, so the plug-in is
    // told that every block is exactly `maxBlock` long.
    options[0] = {LV2_OPTIONS_INSTANCE, 0, mapUri(nullptr, LV2_BUF_SIZE__maxBlockLength), sizeof(std::int32_t), intType, &blockLength};
    options[1] = {LV2_OPTIONS_INSTANCE, 0, mapUri(nullptr, LV2_BUF_SIZE__minBlockLength), sizeof(std::int32_t), intType, &blockLength};
    options[2] = {LV2_OPTIONS_INSTANCE, 0, mapUri(nullptr, LV2_BUF_SIZE__nominalBlockLength), sizeof(std::int32_t), intType, &blockLength};
    options[3] = {LV2_OPTIONS_INSTANCE, 0, mapUri(nullptr, "http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof(float), floatType, &sampleRate};
    // An all-zero entry ends the option array.
    options[4] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
    static LV2_Feature mapFeature{LV2_URID__map, uridMap()};
    static LV2_Feature unmapFeature{LV2_URID__unmap, uridUnmap()};
    static LV2_Feature optionsFeature{LV2_OPTIONS__options, options};
    static LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    static const LV2_Feature* usualFeatures[] = {&mapFeature, &unmapFeature, &optionsFeature,
                                                 &boundedFeature, nullptr};

    // Features passed by the caller replace all four usual features; they are not added to them.
    instance_ =
        lilv_plugin_instantiate(plugin, rate, features != nullptr ? features : usualFeatures);
    if (instance_ == nullptr)
        throw std::runtime_error("cannot instantiate " + uri);

    LilvNode* audioClass = lilv_new_uri(world, LV2_CORE__AudioPort);
    LilvNode* controlClass = lilv_new_uri(world, LV2_CORE__ControlPort);
    LilvNode* atomClass = lilv_new_uri(world, LV2_ATOM__AtomPort);
    LilvNode* inputClass = lilv_new_uri(world, LV2_CORE__InputPort);
    const std::uint32_t ports = lilv_plugin_get_num_ports(plugin);
    std::vector<float> minimum(ports), maximum(ports), defaults(ports);
    lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), defaults.data());
    // `controls_` is sized for every port before any address is taken, so `&controls_[i]` never
    // moves. Ports that are not control ports keep an unused 0.
    controls_.assign(ports, 0.0f);
    inputs_.reserve(ports);
    outputs_.reserve(ports);
    atoms_.reserve(ports);
    for (std::uint32_t i = 0; i < ports; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        const bool input = lilv_port_is_a(plugin, port, inputClass);
        const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
        if (lilv_port_is_a(plugin, port, audioClass))
        {
            auto& buffers = input ? inputs_ : outputs_;
            // Every audio buffer holds `maxBlock` samples, so `run` must never be called with a
            // larger count.
            buffers.emplace_back(maxBlock, 0.0f);
            lilv_instance_connect_port(instance_, i, buffers.back().data());
        }
        else if (lilv_port_is_a(plugin, port, controlClass))
        {
            const auto set = controls.find(symbol);
            // An explicit control value wins over the plug-in's default. A port whose default is
            // NaN (none declared) starts at 0.
            controls_[i] = set != controls.end() ? set->second : (std::isnan(defaults[i]) ? 0.0f : defaults[i]);
            controlIndex_[symbol] = i;
            lilv_instance_connect_port(instance_, i, &controls_[i]);
        }
        else if (lilv_port_is_a(plugin, port, atomClass))
        {
            atoms_.push_back({i, input, std::vector<std::uint64_t>(atomCapacity / 8, 0)});
            lilv_instance_connect_port(instance_, i, atoms_.back().buffer.data());
        }
        else
            lilv_instance_connect_port(instance_, i, nullptr);
    }
    lilv_node_free(audioClass);
    lilv_node_free(controlClass);
    lilv_node_free(atomClass);
    lilv_node_free(inputClass);
    lilv_instance_activate(instance_);
}

Lv2Plugin::~Lv2Plugin()
{
    if (instance_ != nullptr)
    {
        // Deactivation comes before freeing, which mirrors the activation at the end of the
        // constructor.
        lilv_instance_deactivate(instance_);
        lilv_instance_free(instance_);
    }
}

std::uint32_t Lv2Plugin::urid(const char* uri)
{
    return mapUri(nullptr, uri);
}

float Lv2Plugin::control(const std::string& symbol) const
{
    const auto found = controlIndex_.find(symbol);
    // An unknown symbol yields NaN rather than a value of 0.
    return found != controlIndex_.end() ? controls_[found->second] : std::nanf("");
}

LV2_URID_Map* Lv2Plugin::uridMap()
{
    static LV2_URID_Map map{nullptr, mapUri};
    return &map;
}

LV2_URID_Unmap* Lv2Plugin::uridUnmap()
{
    static LV2_URID_Unmap unmap{nullptr, unmapUri};
    return &unmap;
}

void Lv2Plugin::writeSequence(AtomPort& port, bool withParameters)
{
    auto* bytes = reinterpret_cast<std::uint8_t*>(port.buffer.data());
    if (!port.input)
    {
        // An output sequence is offered as a chunk of the buffer's capacity.
        auto* atom = reinterpret_cast<LV2_Atom*>(bytes);
        atom->type = urid(LV2_ATOM__Chunk);
        // The size tells the plug-in how much room it has to write into. It must be restored
        // before each run, because the plug-in overwrites this header with what it actually wrote.
        atom->size = static_cast<std::uint32_t>(atomCapacity - sizeof(LV2_Atom));
        return;
    }
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, uridMap());
    lv2_atom_forge_set_buffer(&forge, bytes, atomCapacity);
    LV2_Atom_Forge_Frame sequence;
    // Without parameters, the input port still gets a valid empty sequence. This clears whatever
    // an earlier run left there.
    lv2_atom_forge_sequence_head(&forge, &sequence, 0);
    if (withParameters)
        for (const auto& [parameter, value] : parameters_)
        {
            lv2_atom_forge_frame_time(&forge, 0);
            LV2_Atom_Forge_Frame object;
            // Each parameter becomes a patch:Set at frame 0 whose property is the URID of the
            // parameter's URI and whose value is a float.
            lv2_atom_forge_object(&forge, &object, 0, urid(LV2_PATCH__Set));
            lv2_atom_forge_key(&forge, urid(LV2_PATCH__property));
            lv2_atom_forge_urid(&forge, urid(parameter.c_str()));
            lv2_atom_forge_key(&forge, urid(LV2_PATCH__value));
            lv2_atom_forge_float(&forge, value);
            lv2_atom_forge_pop(&forge, &object);
        }
    lv2_atom_forge_pop(&forge, &sequence);
}

double Lv2Plugin::run(std::uint32_t count)
{
    // Only the first call sends parameters, even if that call has none to send. Later calls give
    // every input port an empty sequence.
    const bool sendParameters = !parametersSent_ && !parameters_.empty();
    for (auto& port : atoms_)
        writeSequence(port, sendParameters);
    parametersSent_ = true;
    // The clock starts after the atom buffers are written, so forging messages is not part of the
    // returned seconds.
    const auto start = std::chrono::steady_clock::now();
    lilv_instance_run(instance_, count);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace zv::bench
