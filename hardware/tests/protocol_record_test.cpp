// The record contract refuses a record whose member is missing or of another shape, and the
// setters' cache asks for cached_axis only of the records it applies to. The checks run when this
// file compiles; a contract that let one of these records through would fail the build here.

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "link/errors.hpp"
#include "link/line_buffer.hpp"
#include "link/query.hpp"
#include "link/serial_port.hpp"
#include "models/model/messages.hpp"
#include "models/model/protocol_record.hpp"
#include "models/model/setting_rows.hpp"
#include "protocol/echo_rules.hpp"
#include "protocol/poll_step.hpp"

namespace {

namespace devices = qorv_hardware::devices;
namespace model = qorv_hardware::devices::model;
namespace shared = qorv_hardware::devices::shared;

struct GaugeSettings {};
struct GaugeMessage {};
struct GaugeState {};

// Every member the contract names, in its shape; `Self` is the record, as its connect reads
// Connected<Self>.
template <class Self>
struct WholeRecord {
    using Settings = GaugeSettings;
    using Message = GaugeMessage;
    using State = GaugeState;

    static constexpr std::string_view BANNER = "Gauge ";
    static constexpr std::string_view LINE_ENDS = "\n";
    static constexpr devices::ReplyWait WAIT{devices::LF, std::nullopt, {}};
    static constexpr std::size_t AXIS_COUNT = 2;
    static constexpr shared::PacingRule PACING{};
    static constexpr shared::ReadErrors READ_ERRORS = shared::ReadErrors::Quiet;
    static constexpr model::CachePolicy CACHE = model::CachePolicy::Confirmations;

    static std::expected<model::Connected<Self>, devices::DeviceError> read_settings(devices::SerialPort&,
                                                                                     devices::LineBuffer&);
    static bool status_query_allowed(const State&);
    static std::span<const shared::EchoForm> dropped_lines();
    static std::string_view strip_glued_echo(std::string_view line);
    static devices::ReadingEnd reading_end(const Settings&);
    static std::optional<std::expected<Message, devices::DeviceError>> reading(std::string_view, const Settings&);
    static shared::ClaimedReply<Message> claimed_reply(std::string_view, Settings&, State&);
};

struct Whole : WholeRecord<Whole> {};

// Each of these hides one member of the whole record behind one of another shape.
struct BannerNotText : WholeRecord<BannerNotText> {
    static constexpr int BANNER = 0;
};
struct WaitNotAReplyWait : WholeRecord<WaitNotAReplyWait> {
    static constexpr char WAIT = '\n';
};
struct StateNotCopyable : WholeRecord<StateNotCopyable> {
    using State = std::unique_ptr<int>;
};
struct ConnectReadsAnotherRecord : WholeRecord<ConnectReadsAnotherRecord> {
    static std::expected<model::Connected<Whole>, devices::DeviceError> read_settings(devices::SerialPort&,
                                                                                      devices::LineBuffer&);
};
struct ReadingEndAByte : WholeRecord<ReadingEndAByte> {
    static char reading_end(const Settings&);
};
struct ReadingOfAnotherMessage : WholeRecord<ReadingOfAnotherMessage> {
    static std::optional<std::expected<int, devices::DeviceError>> reading(std::string_view, const Settings&);
};
struct ClaimedReplyWithoutState : WholeRecord<ClaimedReplyWithoutState> {
    static shared::ClaimedReply<Message> claimed_reply(std::string_view, Settings&);
};

// The setters' cache: cached_axis is asked for only under it.
struct SettersCacheWithoutCachedAxis : WholeRecord<SettersCacheWithoutCachedAxis> {
    static constexpr model::CachePolicy CACHE = model::CachePolicy::Setters;
};
struct SettersCache : WholeRecord<SettersCache> {
    static constexpr model::CachePolicy CACHE = model::CachePolicy::Setters;
    static int* cached_axis(Settings& settings, std::size_t axis);
};

struct Listed : WholeRecord<Listed> {
    static constexpr qorv_hardware::messages::DeviceModel MODEL = qorv_hardware::messages::DeviceModel::KestoV4;
};

static_assert(model::ProtocolRecord<Whole>);
static_assert(!model::ProtocolRecord<BannerNotText>);
static_assert(!model::ProtocolRecord<WaitNotAReplyWait>);
static_assert(!model::ProtocolRecord<StateNotCopyable>);
static_assert(!model::ProtocolRecord<ConnectReadsAnotherRecord>);
static_assert(!model::ProtocolRecord<ReadingEndAByte>);
static_assert(!model::ProtocolRecord<ReadingOfAnotherMessage>);
static_assert(!model::ProtocolRecord<ClaimedReplyWithoutState>);
static_assert(!model::ProtocolRecord<SettersCacheWithoutCachedAxis>);
static_assert(model::ProtocolRecord<SettersCache>);

// A listed model's record also names its model.
static_assert(!model::ModelRecord<Whole>);
static_assert(model::ModelRecord<Listed>);

}  // namespace
