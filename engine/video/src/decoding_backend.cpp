// Clips decoded with libavformat and libavcodec: pictures on a worker thread, sound decoded whole
// at open.
#include "engine/video/decoding_backend.h"

#include "engine/assets.h"
#include "engine/event_log.h"
#include "engine/pixel_image.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

namespace zel::video {

namespace {

// Half a picture at 60 a second: a picture stamped t shows from the engine frame whose playhead
// reaches t, rounding noise aside.
constexpr double kEpsilon = 1e-6;

std::string avError(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

std::string seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f s", s);
    return buf;
}

struct Picture {
    double t = 0;
    std::shared_ptr<PixelImage> image;
};

// One demuxer and video decoder. Used by one thread at a time: the opener, then the worker.
class PictureDecoder {
public:
    ~PictureDecoder() {
        sws_freeContext(sws_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&codec_);
        avformat_close_input(&format_);
    }

    bool open(const std::string& path, std::string& why) {
        int rc = avformat_open_input(&format_, path.c_str(), nullptr, nullptr);
        if (rc < 0) {
            why = "cannot be opened (" + avError(rc) + ")";
            return false;
        }
        if ((rc = avformat_find_stream_info(format_, nullptr)) < 0) {
            why = "its streams cannot be read (" + avError(rc) + ")";
            return false;
        }
        const AVCodec* decoder = nullptr;
        stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (stream_ < 0 || !decoder) {
            why = stream_ == AVERROR_DECODER_NOT_FOUND ? "holds a picture stream no decoder here reads" : "holds no pictures";
            return false;
        }
        AVStream* s = format_->streams[stream_];
        // A still image read as a one-picture stream is not a clip.
        if (s->disposition & AV_DISPOSITION_ATTACHED_PIC) {
            why = "holds no pictures";
            return false;
        }
        timeBase_ = av_q2d(s->time_base);
        startPts_ = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
        if (s->duration != AV_NOPTS_VALUE && s->duration > 0) length_ = static_cast<double>(s->duration) * timeBase_;
        else if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
            length_ = static_cast<double>(format_->duration) / AV_TIME_BASE;
        const AVRational rate = av_guess_frame_rate(format_, s, nullptr);
        pictureSeconds_ = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 30;
        codec_ = avcodec_alloc_context3(decoder);
        if (!codec_ || avcodec_parameters_to_context(codec_, s->codecpar) < 0) {
            why = "its picture stream cannot be set up";
            return false;
        }
        // The worker is already a thread of its own; the decoder's threads would only compete with
        // the game's.
        codec_->thread_count = 1;
        if ((rc = avcodec_open2(codec_, decoder, nullptr)) < 0) {
            why = "its pictures cannot be decoded (" + avError(rc) + ")";
            return false;
        }
        width_ = codec_->width;
        height_ = codec_->height;
        if (width_ <= 0 || height_ <= 0 || width_ > 8192 || height_ > 8192) {
            why = "has pictures of no usable size";
            return false;
        }
        if (!(length_ > 0) || !std::isfinite(length_)) {
            why = "does not say how long it is";
            return false;
        }
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        return packet_ && frame_;
    }

    // The next picture in stream order, scaled to `w` × `h` (0: its own size); false at the end of
    // the stream (or of what can be read).
    bool next(Picture& out, int w = 0, int h = 0) {
        for (;;) {
            int rc = avcodec_receive_frame(codec_, frame_);
            if (rc == 0) {
                const bool ok = convert(out, w > 0 ? w : width_, h > 0 ? h : height_);
                av_frame_unref(frame_);
                if (ok) return true;
                continue;
            }
            if (rc == AVERROR_EOF) return false;
            if (rc != AVERROR(EAGAIN)) return false;
            if (draining_) return false;
            rc = av_read_frame(format_, packet_);
            if (rc < 0) {
                // The end, or a file cut short: what is buffered in the decoder still comes out.
                draining_ = true;
                avcodec_send_packet(codec_, nullptr);
                continue;
            }
            if (packet_->stream_index == stream_) avcodec_send_packet(codec_, packet_);
            av_packet_unref(packet_);
        }
    }

    // Back to the first picture.
    void rewind() {
        av_seek_frame(format_, stream_, startPts_, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(codec_);
        draining_ = false;
        lastT_ = -1;
    }

    double length() const { return length_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    bool convert(Picture& out, int outW, int outH) {
        const std::int64_t pts = frame_->best_effort_timestamp;
        double t = pts != AV_NOPTS_VALUE ? static_cast<double>(pts - startPts_) * timeBase_ : lastT_ + pictureSeconds_;
        if (lastT_ >= 0 && t <= lastT_) t = lastT_ + pictureSeconds_ * 0.5;
        if (t < 0) t = 0;
        lastT_ = t;
        // A stream whose pictures change size is drawn at its first size.
        sws_ = sws_getCachedContext(sws_, frame_->width, frame_->height, static_cast<AVPixelFormat>(frame_->format), outW,
                                    outH, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!sws_) return false;
        // The scaler's vector code may write past the end of a row, so it fills a padded, aligned
        // buffer of its own; BGRA bytes are the 0xAARRGGBB words of a little-endian machine,
        // alpha 255: opaque.
        const int rowBytes = outW * 4;
        const int stride = (rowBytes + 63) & ~63;
        if (scaled_.size() < static_cast<std::size_t>(stride) * (outH + 1) + 64)
            scaled_.assign(static_cast<std::size_t>(stride) * (outH + 1) + 64, 0);
        auto* base = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(scaled_.data()) + 63) & ~std::uintptr_t{63});
        std::uint8_t* dst[4] = {base, nullptr, nullptr, nullptr};
        int dstStride[4] = {stride, 0, 0, 0};
        if (sws_scale(sws_, frame_->data, frame_->linesize, 0, frame_->height, dst, dstStride) <= 0) return false;
        auto image = std::make_shared<PixelImage>(outW, outH);
        auto* out8 = reinterpret_cast<std::uint8_t*>(image->data());
        for (int y = 0; y < outH; ++y)
            std::memcpy(out8 + static_cast<std::size_t>(y) * rowBytes, base + static_cast<std::size_t>(y) * stride, rowBytes);
        out.t = t;
        out.image = std::move(image);
        return true;
    }

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwsContext* sws_ = nullptr;
    int stream_ = -1;
    double timeBase_ = 0;
    std::int64_t startPts_ = 0;
    double length_ = 0;
    double pictureSeconds_ = 1.0 / 30;
    double lastT_ = -1;
    bool draining_ = false;
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> scaled_;
};

bool hasSoundStream(const std::string& path) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return false;
    bool found = avformat_find_stream_info(format, nullptr) >= 0 &&
                 av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
    avformat_close_input(&format);
    return found;
}

// The clip's sound as 16-bit stereo at 44.1 kHz, the desktop mixer's format; null when it has
// none that can be decoded (`why` says, when it had one).
std::shared_ptr<VideoSound> decodeSound(const std::string& path, std::string& why) {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto sound = std::make_shared<VideoSound>();
    bool ok = false;
    do {
        if (!packet || !frame || avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) break;
        if (avformat_find_stream_info(format, nullptr) < 0) break;
        const AVCodec* decoder = nullptr;
        const int stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (stream < 0) break;
        if (!decoder || !(codec = avcodec_alloc_context3(decoder)) ||
            avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) < 0 || avcodec_open2(codec, decoder, nullptr) < 0) {
            why = "its sound cannot be decoded";
            break;
        }
        AVChannelLayout stereo;
        av_channel_layout_default(&stereo, 2);
        if (codec->ch_layout.nb_channels <= 0) av_channel_layout_default(&codec->ch_layout, 1);
        if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, sound->rate, &codec->ch_layout, codec->sample_fmt,
                                codec->sample_rate, 0, nullptr) < 0 ||
            swr_init(swr) < 0) {
            why = "its sound cannot be converted";
            break;
        }
        auto take = [&](const AVFrame* f) {
            const int most = swr_get_out_samples(swr, f ? f->nb_samples : 0);
            if (most <= 0) return;
            const std::size_t at = sound->samples.size();
            sound->samples.resize(at + static_cast<std::size_t>(most) * 2);
            std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(sound->samples.data() + at)};
            const int got = swr_convert(swr, out, most, f ? const_cast<const std::uint8_t**>(f->extended_data) : nullptr,
                                        f ? f->nb_samples : 0);
            sound->samples.resize(at + static_cast<std::size_t>(std::max(got, 0)) * 2);
        };
        bool draining = false;
        for (;;) {
            int rc = avcodec_receive_frame(codec, frame);
            if (rc == 0) {
                take(frame);
                av_frame_unref(frame);
                continue;
            }
            if (rc != AVERROR(EAGAIN) || draining) break;
            if (av_read_frame(format, packet) < 0) {
                draining = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == stream) avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
        }
        take(nullptr);
        ok = !sound->samples.empty();
    } while (false);
    swr_free(&swr);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return ok ? sound : nullptr;
}

class DecodedClip : public ui::VideoClip {
public:
    DecodedClip(std::string file, std::unique_ptr<PictureDecoder> decoder, Picture first,
                std::shared_ptr<VideoSoundOutput> sound, std::shared_ptr<const VideoSound> samples, bool hasSound)
        : file_(std::move(file)), length_(decoder->length()), naturalW_(decoder->width()), naturalH_(decoder->height()), first_(std::move(first)), current_(first_),
          sound_(std::move(sound)), samples_(std::move(samples)), hasSound_(hasSound), decoder_(std::move(decoder)) {
        worker_ = std::thread([this] { work(); });
    }

    ~DecodedClip() override {
        if (running_ && sound_ && hasSound_) sound_->stop(this, file_);
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        worker_.join();
    }

    double length() const override { return length_; }
    bool isStandIn() const override { return false; }

    void seek(double t) override {
        if (t + kEpsilon < target_) {
            // Backwards (a replay, a stop): the first picture at once, the worker starts over.
            std::lock_guard lock(mutex_);
            ++generation_;
            queue_.clear();
            ended_ = false;
            current_ = first_;
            texture_.reset();
            wake_.notify_all();
        }
        target_ = t;
    }

    TextureHandle picture() override {
        {
            std::unique_lock lock(mutex_);
            for (;;) {
                bool took = false;
                while (!queue_.empty() && queue_.front().t <= target_ + kEpsilon) {
                    current_ = std::move(queue_.front());
                    texture_.reset();
                    queue_.pop_front();
                    took = true;
                }
                if (took) wake_.notify_all();
                if (!queue_.empty() || ended_) break;
                // The picture for the playhead is not decoded yet.
                arrived_.wait(lock);
            }
            if (ended_ && queue_.empty() && !reportedShort_ && target_ > current_.t + 0.5 &&
                current_.t + 0.5 < length_) {
                reportedShort_ = true;
                const double last = current_.t;
                lock.unlock();
                logDebug("video " + file_ + ": its pictures end at " + seconds(last) + " of its " + seconds(length_) +
                         " (a file cut short?); the last one stays until the end");
            }
        }
        if (!texture_ && current_.image) {
            auto t = std::make_shared<Texture>();
            t->file = file_;
            t->size = Size(static_cast<float>(current_.image->width()), static_cast<float>(current_.image->height()));
            t->pixels = current_.image;
            texture_ = std::move(t);
        }
        return texture_;
    }

    Size pictureSize() const override { return Size(static_cast<float>(naturalW_), static_cast<float>(naturalH_)); }

    // Scaled on the worker to the size they are shown at, the main thread copies them whole
    // pixels to whole pixels. Pictures of the old size are dropped: the worker starts over, so
    // which size a frame shows never depends on the worker's speed.
    void fitPictures(int width, int height) override {
        if (width <= 0 || height <= 0) return;
        const int w = std::min(width, 8192), h = std::min(height, 8192);
        std::lock_guard lock(mutex_);
        if (w == outW_ && h == outH_) return;
        outW_ = w;
        outH_ = h;
        ++generation_;
        queue_.clear();
        ended_ = false;
        wake_.notify_all();
    }

    void setRunning(bool running) override {
        if (running == running_) return;
        running_ = running;
        if (!sound_ || !hasSound_) return;
        if (running) sound_->start(this, file_, samples_, target_);
        else sound_->stop(this, file_);
    }

private:
    void work() {
        std::unique_lock lock(mutex_);
        std::uint64_t decodingFor = generation_;
        for (;;) {
            wake_.wait(lock, [&] {
                return quit_ || decodingFor != generation_ ||
                       (!ended_ && queue_.size() < static_cast<std::size_t>(DecodingVideoBackend::kQueuePictures));
            });
            if (quit_) return;
            const bool restart = decodingFor != generation_;
            decodingFor = generation_;
            const int w = outW_, h = outH_;
            lock.unlock();
            if (restart) decoder_->rewind();
            Picture p;
            const bool got = decoder_->next(p, w, h);
            lock.lock();
            // A restart asked for meanwhile makes this picture one of the old run's.
            if (decodingFor != generation_) continue;
            if (got) queue_.push_back(std::move(p));
            else ended_ = true;
            arrived_.notify_all();
        }
    }

    const std::string file_;
    const double length_;
    const int naturalW_, naturalH_;
    const Picture first_;
    // Main thread: what is shown and where the playhead is.
    Picture current_;
    TextureHandle texture_;
    double target_ = 0;
    bool running_ = false;
    bool reportedShort_ = false;
    std::shared_ptr<VideoSoundOutput> sound_;
    std::shared_ptr<const VideoSound> samples_;
    const bool hasSound_;

    // Shared with the worker.
    std::mutex mutex_;
    std::condition_variable wake_;     // the worker: room in the queue, a restart, quit
    std::condition_variable arrived_;  // the main thread: a picture, or the end
    std::deque<Picture> queue_;
    std::uint64_t generation_ = 0;
    bool ended_ = false;
    bool quit_ = false;
    int outW_ = 0, outH_ = 0;  // 0: the pictures' own size

    // The worker's alone once it runs.
    std::unique_ptr<PictureDecoder> decoder_;
    std::thread worker_;
};

// The fallback's clip, reported as a stand-in: the file is there but does not play.
class StandInClip : public ui::VideoClip {
public:
    explicit StandInClip(std::unique_ptr<ui::VideoClip> inner) : inner_(std::move(inner)) {}
    double length() const override { return inner_->length(); }
    bool isStandIn() const override { return true; }
    void seek(double t) override { inner_->seek(t); }

private:
    std::unique_ptr<ui::VideoClip> inner_;
};

} // namespace

void LoggedVideoSound::start(const void*, const std::string& file, std::shared_ptr<const VideoSound>, double from) {
    EventLog::instance().add("video_audio", {{"file", file}, {"event", std::string("start")}, {"at", from}});
}

void LoggedVideoSound::stop(const void*, const std::string& file) {
    EventLog::instance().add("video_audio", {{"file", file}, {"event", std::string("stop")}});
}

DecodingVideoBackend::DecodingVideoBackend(std::shared_ptr<VideoSoundOutput> sound, std::shared_ptr<ui::VideoBackend> fallback)
    : sound_(std::move(sound)), fallback_(fallback ? std::move(fallback) : std::make_shared<ui::HeadlessVideoBackend>()) {
    av_log_set_level(AV_LOG_QUIET);
}

std::unique_ptr<ui::VideoClip> DecodingVideoBackend::openPath(const std::string& file, const std::string& path, std::string& why) {
    auto decoder = std::make_unique<PictureDecoder>();
    if (!decoder->open(path, why)) return nullptr;
    // The first picture is decoded here: a stream that opens but yields nothing is no clip, and the
    // first frame of a play shows a picture without waiting for the worker.
    Picture first;
    if (!decoder->next(first)) {
        why = "has no picture that can be decoded";
        return nullptr;
    }
    first.t = 0;
    const bool hasSound = sound_ && hasSoundStream(path);
    std::shared_ptr<const VideoSound> samples;
    if (hasSound && sound_->wantsSamples()) {
        std::string soundWhy;
        samples = decodeSound(path, soundWhy);
        if (!samples) logDebug("video " + file + ": " + (soundWhy.empty() ? "its sound cannot be decoded" : soundWhy) + "; it plays silent");
    }
    return std::make_unique<DecodedClip>(file, std::move(decoder), std::move(first), sound_, std::move(samples), hasSound);
}

std::unique_ptr<ui::VideoClip> DecodingVideoBackend::open(const std::string& file) {
    const std::optional<std::filesystem::path> path = Assets::instance().fullPath(file);
    // Not in the pack: the fallback says so itself.
    if (!path) return fallback_->open(file);
    std::string why;
    if (auto clip = openPath(file, path->string(), why)) return clip;
    std::unique_ptr<ui::VideoClip> standIn = fallback_->open(file);
    logDebug("video " + file + ": the file " + why + "; playing a " + seconds(standIn ? standIn->length() : 0) + " stand-in");
    if (!standIn) return nullptr;
    return std::make_unique<StandInClip>(std::move(standIn));
}

} // namespace zel::video
