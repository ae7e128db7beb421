/*
 * Plays one media file at a time through a GStreamer playbin and reports its progress to a caller
 * that polls. SetUrl chooses the file and Play starts it; end of stream and errors wait on the bus
 * until PlayState or one of the time getters drains it, so state_ changes on its own only when
 * somebody asks. The window handle is the exception: it is passed on at once, from whichever
 * thread posts the request. If the playbin could not be made, playback calls do nothing and
 * last_error_ holds the reason.
 */
#include "controls/sambric/gst_media_backend.h"

#include <gst/gst.h>
#include <gst/video/videooverlay.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace sambric {
namespace {

bool InitGstreamer() {
  static std::once_flag once;
  static bool ok = false;
  // Runs once per process and the result is kept, so a failed start is not tried again.
  std::call_once(once, [] { ok = gst_init_check(nullptr, nullptr, nullptr); });
  return ok;
}

// The sink the setting names, or nullptr for GStreamer's own choice.
GstElement* SinkFromSetting(const char* name) {
  const char* description = std::getenv(name);
  if (!description || !*description) return nullptr;
  GError* error = nullptr;
  GstElement* sink = gst_parse_launch(description, &error);
  // GStreamer can return an element together with an error, so both are released and a partly
  // built sink is not used.
  if (error) {
    g_error_free(error);
    if (sink) gst_object_unref(sink);
    return nullptr;
  }
  return sink;
}

}  // namespace

GstMediaBackend::GstMediaBackend() {
  if (!InitGstreamer()) {
    last_error_ = "GStreamer cannot start";
    return;
  }
  playbin_ = gst_element_factory_make("playbin", nullptr);
  if (!playbin_) {
    last_error_ = "no playbin element";
    return;
  }
  // A new element carries a floating reference; sinking it makes this object an owner, matched by
  // the unref in the destructor.
  gst_object_ref_sink(playbin_);
  if (GstElement* audio = SinkFromSetting("VELMORA_MEDIA_SINK")) g_object_set(playbin_, "audio-sink", audio, nullptr);
  GstElement* video = SinkFromSetting("VELMORA_MEDIA_VIDEO_SINK");
  // The shared setting is parsed a second time because one element cannot serve as both the audio
  // and the video sink.
  if (!video) video = SinkFromSetting("VELMORA_MEDIA_SINK");
  if (video) g_object_set(playbin_, "video-sink", video, nullptr);
  if (GstBus* bus = gst_element_get_bus(playbin_)) {
    gst_bus_set_sync_handler(
        bus,
        [](GstBus* b, GstMessage* m, gpointer self) {
          return static_cast<GstBusSyncReply>(OnSyncMessage(b, m, self));
        },
        this, nullptr);
    gst_object_unref(bus);
  }
}

int GstMediaBackend::OnSyncMessage(void*, void* message, void* self) {
  auto* msg = static_cast<GstMessage*>(message);
  if (!gst_is_video_overlay_prepare_window_handle_message(msg)) return GST_BUS_PASS;
  // This can run on a streaming thread, hence the atomic load. The handle must be set before
  // returning, while the sink is still waiting to create its output.
  const uintptr_t window = static_cast<GstMediaBackend*>(self)->window_.load();
  if (window) gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(GST_MESSAGE_SRC(msg)), window);
  // A handler that answers GST_BUS_DROP has to release the message itself.
  gst_message_unref(msg);
  return GST_BUS_DROP;
}

GstMediaBackend::~GstMediaBackend() {
  if (!playbin_) return;
  // The pipeline stops first, so its threads no longer post to a handler that holds this pointer.
  ToNull();
  if (GstBus* bus = gst_element_get_bus(playbin_)) {
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
  }
  gst_object_unref(playbin_);
}

void GstMediaBackend::ToNull() {
  gst_element_set_state(playbin_, GST_STATE_NULL);
  // Messages of the ended pipeline must not reach the next play.
  if (GstBus* bus = gst_element_get_bus(playbin_)) {
    gst_bus_set_flushing(bus, TRUE);
    // Flushing must be switched off again, or the bus would discard the next run's messages too.
    gst_bus_set_flushing(bus, FALSE);
    gst_object_unref(bus);
  }
}

void GstMediaBackend::SetUrl(const std::string& nativePath) {
  if (!playbin_) return;
  ToNull();
  url_ = nativePath;
  if (url_.empty()) return;
  GError* error = nullptr;
  gchar* uri = gst_filename_to_uri(url_.c_str(), &error);
  if (!uri) {
    if (error) g_error_free(error);
    // With url_ empty, a later Play takes its nothing-to-play path instead of starting the
    // previous uri.
    url_.clear();
    return;
  }
  g_object_set(playbin_, "uri", uri, nullptr);
  g_free(uri);
}

void GstMediaBackend::Play() {
  if (!playbin_ || url_.empty()) {
    if (state_ != kPlayStateUndefined) state_ = kPlayStateStopped;
    return;
  }
  last_error_.clear();
  // Must precede the state change, which can trigger the handle request. A nonzero handle is kept
  // for later plays.
  if (window_of_ && !window_.load()) window_ = window_of_();
  g_object_set(playbin_, "volume", volume_ / 100.0, nullptr);
  if (gst_element_set_state(playbin_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    ToNull();
    state_ = kPlayStateStopped;
    last_error_ = "the media cannot be played";
    return;
  }
  // Playing only once the pipeline is: a file that cannot be decoded fails
  // on the way there (its error comes through the bus).
  state_ = kPlayStateTransitioning;
}

bool GstMediaBackend::Active() const {
  return state_ == kPlayStatePlaying || state_ == kPlayStateTransitioning;
}

void GstMediaBackend::Stop() {
  if (!playbin_) return;
  ToNull();
  if (state_ != kPlayStateUndefined) state_ = kPlayStateStopped;
}

void GstMediaBackend::Close() {
  if (!playbin_) return;
  ToNull();
  url_.clear();
  g_object_set(playbin_, "uri", nullptr, nullptr);
}

void GstMediaBackend::DrainBus() {
  if (!playbin_ || !Active()) return;
  GstBus* bus = gst_element_get_bus(playbin_);
  if (!bus) return;
  // Does not wait, and discards messages of other types that it passes on the way.
  while (GstMessage* message =
             gst_bus_pop_filtered(bus, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
      GError* error = nullptr;
      gst_message_parse_error(message, &error, nullptr);
      last_error_ = error && error->message ? error->message : "playback failed";
      if (error) g_error_free(error);
    }
    gst_message_unref(message);
    state_ = kPlayStateStopped;
  }
  gst_object_unref(bus);
  // Active() held on entry, so a stopped state here means the loop has just seen the end or an
  // error.
  if (state_ == kPlayStateStopped) ToNull();
}

int GstMediaBackend::PlayState() {
  DrainBus();
  if (state_ == kPlayStateTransitioning) {
    GstState current = GST_STATE_NULL;
    // The zero timeout returns at once; a pipeline still at PAUSED stays transitioning until a
    // later poll.
    if (gst_element_get_state(playbin_, &current, nullptr, 0) != GST_STATE_CHANGE_FAILURE &&
        current == GST_STATE_PLAYING)
      state_ = kPlayStatePlaying;
  }
  return state_;
}

std::string GstMediaBackend::CurrentPositionString() {
  DrainBus();
  gint64 position = 0;
  if (!Active() || !gst_element_query_position(playbin_, GST_FORMAT_TIME, &position) ||
      position < 0)
    return "";
  // GStreamer counts nanoseconds: 65,000,000,000 becomes 65.0 seconds.
  return ClockText(static_cast<double>(position) / GST_SECOND);
}

std::string GstMediaBackend::DurationString() {
  DrainBus();
  gint64 duration = 0;
  if (!Active() || !gst_element_query_duration(playbin_, GST_FORMAT_TIME, &duration) ||
      duration < 0)
    return "";
  return ClockText(static_cast<double>(duration) / GST_SECOND);
}

int GstMediaBackend::Volume() { return volume_; }

void GstMediaBackend::SetVolume(int volume) {
  // Out-of-range values are clamped, so 130 is stored as 100 and sent as 1.0; Play applies the
  // stored value again.
  volume_ = std::clamp(volume, 0, 100);
  if (playbin_) g_object_set(playbin_, "volume", volume_ / 100.0, nullptr);
}

}  // namespace sambric
