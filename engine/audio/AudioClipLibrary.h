#pragma once
// The game's sound cues, synthesised from a few oscillators and noise bursts
// the first time the library is used (the audio service touches it when it
// is made, so no frame pays for it): no sound files ship with the game.
//
//   click      UI button tap            hold      item dropped / fall
//   success    money into the wallet    failed    a refused action
//   package    package taken            packagept package set down
//   money      cash collected           shiqu     item picked up
//   fangzhi    item put down            unlock    something unlocked
//   upgrade    an upgrade bought        cut       one chop of the knife
//   splash     food squashed on the board
//   eat        a customer eating        lift      the lift arriving
//   error      an error buzz
//
// Every clip is mono at kSampleRate, shorter than a second, starts and ends
// at silence, and peaks below 1. Apart from the cues, a quiet background
// loop of ten seconds whose end runs on into its start. Synthesis is deterministic and draws nothing
// from the game's random source.

#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

class AudioClipLibrary {
public:
    static constexpr int kSampleRate = 44100;

    /// The built-in cues; made on the first call, kept until the process ends.
    static const AudioClipLibrary& BuiltIn();

    /// The clip with this name, or nullptr.
    const AudioClip* Find(std::string_view name) const;
    /// Every clip; the vector and its clips never change after construction.
    const std::vector<AudioClip>& Clips() const { return clips; }
    /// "click, hold, ..." for messages.
    std::string NameList() const;
    /// The background loop, meant to play over and over (not among Clips()).
    const AudioClip& BackgroundLoop() const { return background; }

private:
    AudioClipLibrary();
    std::vector<AudioClip> clips;
    AudioClip background;
};

}  // namespace engine
