// The records of the computer-side program: eight timing channels and the
// step curve. They are what the engine plays, what the grids show and edit,
// and what the settings and program files store.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct TimingChannel {
    static constexpr std::int32_t On = 1;
    static constexpr std::int32_t Off = 0;
    static constexpr std::int32_t Disabled = -1;
    static constexpr std::int32_t Done = -2;

    std::int32_t State = 0;       // On, Off, Disabled, Done
    std::int32_t Remaining = 0;   // s left in the current ON or OFF part
    std::int32_t OnTime = 0;      // s (key OnNNN)
    std::int32_t OffTime = 0;     // s (key OffNNN)
    std::int32_t Blink = 0;       // above 0: blinks while ON (key BlinkNNN)
    bool Active = false;          // takes part (key ActiveNNN)
    std::int32_t Total = 0;       // s the channel works in all (key RuntimeNNN)
    std::int32_t Counted = 0;     // s counted so far while active
};

// What the Runtime column of a step shows.
enum class RuntimeMark : std::uint8_t {
    Empty,       // nothing yet
    Done,        // "Done"
    Waiting,     // "Waiting"
    Remaining,   // the step's remaining time
};

struct CurveStep {
    // Cells of a row made by Insert or Append that the user has not filled
    // yet: they show empty; such a V or A stops a save, and the engine does
    // not apply the set-points of a row with one.
    static constexpr std::uint8_t BlankDuration = 1;
    static constexpr std::uint8_t BlankVolt = 2;
    static constexpr std::uint8_t BlankAmp = 4;

    double Volt = 0;              // V (key VoltNNN)
    double Amp = 0;               // A, below 0 a sink current (key AmpeNNN)
    std::int32_t Duration = 0;    // s (key DurationNNN); below 0: not in use
    std::int32_t Remaining = 0;   // s left in the step while it is active
    RuntimeMark Runtime = RuntimeMark::Empty;
    std::uint8_t Blank = 0;
};

struct ProgramRecords {
    static constexpr int ChannelCount = 8;
    static constexpr int MaxSteps = 999;

    std::array<TimingChannel, ChannelCount> TimingChannels;   // channel i at [i - 1]
    std::vector<CurveStep> CurveSteps;                        // step k at [k - 1]
};
