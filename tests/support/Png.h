// What a PNG shows, enough to tell a real picture from a blank one: its size and its colours.
#pragma once

#include <stb/stb_image.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

struct PngPicture {
  int width = 0;
  int height = 0;
  std::set<uint32_t> colours;  // 0xRRGGBB
  std::string failure;         // why it could not be read; empty when it was
};

inline PngPicture readPng(const std::filesystem::path& png) {
  PngPicture picture;
  int channels = 0;
  unsigned char* pixels = stbi_load(png.string().c_str(), &picture.width, &picture.height, &channels, 3);
  if (pixels == nullptr) {
    picture.failure = stbi_failure_reason();
    return picture;
  }
  for (int i = 0; i < picture.width * picture.height; ++i) {
    picture.colours.insert(uint32_t{pixels[i * 3]} << 16 | uint32_t{pixels[i * 3 + 1]} << 8 | pixels[i * 3 + 2]);
  }
  stbi_image_free(pixels);
  return picture;
}
