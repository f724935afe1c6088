#pragma once
// Names of the automation service on the session bus.
namespace automation::bus {

inline constexpr char kDefaultServiceName[] = "kr.quva.QuvaDur";
inline constexpr char kFactoryPath[] = "/kr/quva/QuvaDur";
inline constexpr char kObjectPathPrefix[] = "/kr/quva/QuvaDur/Object";  // + "/<n>"
inline constexpr char kFactoryInterface[] = "kr.quva.QuvaDur.Factory";
inline constexpr char kObjectInterface[] = "kr.quva.QuvaDur.Object";
// Every automation failure is answered with this error; its one text argument is written by
// FormatAutomationError (WireVariant.h).
inline constexpr char kAutomationError[] = "kr.quva.QuvaDur.Error.Automation";
// The command-line switch with which bus activation starts the program.
inline constexpr char kEmbeddingSwitch[] = "-Embedding";

}  // namespace automation::bus
