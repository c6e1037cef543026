// A plain model of scaling, written from the definition for the tests: no
// tables shared with the library, every sample of a window kept (weights of
// 0 included), one pixel at a time.
//
// Nearest pixel: output (x, y) = source (trunc((x + 0.5) * W / w),
// trunc((y + 0.5) * H / h)), ratio and product in double precision.
//
// Linear filtering, in single precision: s = n / L; enlarging r = 1, f = 1,
// reducing r = 1 / s, f = s; window 2 ceil(r) + 1; centre c = i * (1 / s);
// left = max(0, floor(c - r)), right = min(ceil(c + r), L - 1), left + 1 when
// wider than the window; d = |(c - k) * f|, weight (1 - d) * f for d < 1;
// weights summed left to right and multiplied by 1 / sum when it is above 0.
// The vertical sums fill a float row, the horizontal sums are taken from it
// and rounded to nearest, halves to even (the test threads keep the default
// rounding mode).
//
// Compile users with -ffp-contract=off, as the library's scaling sources are.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace scalemodel {

// Pixels of `channels` bytes, rows top first, no padding.
struct Picture {
    int width = 0, height = 0, channels = 1;
    std::vector<std::uint8_t> values;
    std::uint8_t& at(int x, int y, int c) { return values[(static_cast<size_t>(y) * width + x) * channels + c]; }
    std::uint8_t at(int x, int y, int c) const { return values[(static_cast<size_t>(y) * width + x) * channels + c]; }
};

inline Picture Blank(int width, int height, int channels) {
    Picture p;
    p.width = width;
    p.height = height;
    p.channels = channels;
    p.values.assign(static_cast<size_t>(width) * height * channels, 0);
    return p;
}

inline int NearestSource(int i, int outputs, int samples) {
    const double ratio = static_cast<double>(samples) / static_cast<double>(outputs);
    return static_cast<int>(std::trunc((i + 0.5) * ratio));
}

inline Picture Nearest(const Picture& in, int width, int height) {
    Picture out = Blank(width, height, in.channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < in.channels; ++c)
                out.at(x, y, c) = in.at(NearestSource(x, width, in.width), NearestSource(y, height, in.height), c);
    return out;
}

// Output i's window: weights[k - left] for k = left .. left + size - 1.
struct Window {
    long long left = 0;
    std::vector<float> weights;
};

inline std::vector<Window> LinearWindows(int outputs, int samples) {
    const float s = static_cast<float>(outputs) / static_cast<float>(samples);
    const float r = s >= 1.0f ? 1.0f : 1.0f / s;
    const float f = s >= 1.0f ? 1.0f : s;
    const float step = 1.0f / s;
    const long long window = 2 * static_cast<long long>(std::ceil(r)) + 1;
    std::vector<Window> windows(static_cast<size_t>(outputs));
    for (int i = 0; i < outputs; ++i) {
        const float c = static_cast<float>(i) * step;
        long long left = std::max(0LL, static_cast<long long>(std::floor(c - r)));
        const long long right = std::min(static_cast<long long>(std::ceil(c + r)), static_cast<long long>(samples - 1));
        if (right - left + 1 > window) ++left;
        Window& w = windows[static_cast<size_t>(i)];
        w.left = left;
        float sum = 0.0f;
        for (long long k = left; k <= right; ++k) {
            const float d = std::fabs((c - static_cast<float>(k)) * f);
            const float weight = d < 1.0f ? (1.0f - d) * f : 0.0f;
            w.weights.push_back(weight);
            sum += weight;
        }
        if (sum > 0.0f) {
            const float normal = 1.0f / sum;
            for (float& weight : w.weights) weight *= normal;
        }
    }
    return windows;
}

inline std::uint8_t RoundToByte(float v) { return static_cast<std::uint8_t>(std::min(255.0f, std::nearbyint(v))); }

inline Picture Linear(const Picture& in, int width, int height) {
    const std::vector<Window> rows = LinearWindows(height, in.height);
    const std::vector<Window> columns = LinearWindows(width, in.width);
    Picture out = Blank(width, height, in.channels);
    std::vector<float> buffer(static_cast<size_t>(in.width) * in.channels);
    for (int y = 0; y < height; ++y) {
        const Window& v = rows[static_cast<size_t>(y)];
        for (int x = 0; x < in.width; ++x)
            for (int c = 0; c < in.channels; ++c) {
                float sum = 0.0f;
                for (size_t t = 0; t < v.weights.size(); ++t)
                    sum += v.weights[t] * static_cast<float>(in.at(x, static_cast<int>(v.left + t), c));
                buffer[static_cast<size_t>(x) * in.channels + c] = sum;
            }
        for (int x = 0; x < width; ++x) {
            const Window& h = columns[static_cast<size_t>(x)];
            for (int c = 0; c < in.channels; ++c) {
                float sum = 0.0f;
                for (size_t t = 0; t < h.weights.size(); ++t)
                    sum += h.weights[t] * buffer[static_cast<size_t>(h.left + t) * in.channels + c];
                out.at(x, y, c) = RoundToByte(sum);
            }
        }
    }
    return out;
}

}  // namespace scalemodel
