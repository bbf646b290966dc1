#pragma once

#include "binder/named_enum.h"

struct StreamTypes {
    static constexpr auto kWireName = "815c0e729d43b6fa2087519c3e64209fb57a3190d82c4e15f63b097248da51c1";
    enum Value : int { Tar, TarZlib, TarZstd };
    static constexpr std::array kNames{"tar", "tar_zlib", "tar_zstd"};
};

/// How the device says it packs a file transfer.
using StreamType = NamedEnum<StreamTypes>;

struct FlashTransferFileChooserTypes {
    static constexpr auto kWireName = "0c6391e725f8a42b09d175e3c8a2d60594fb73108e2c6d47a95351b8e2d406f9";
    enum Value : int { Unknown, File, Folder, Video, Apk, Image, Audio, Document, Compressed };
    static constexpr std::array kNames{"unknown", "file",  "folder",   "video",     "apk",
                                       "image",   "audio", "document", "compressed"};
};

/// What the device wants the user to choose for a file transfer.
using FlashTransferFileChooserType = NamedEnum<FlashTransferFileChooserTypes>;
