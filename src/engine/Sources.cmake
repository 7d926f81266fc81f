target_sources (tamberlo_core PRIVATE
    engine/BrevoxaAudioProcessor.cpp
    engine/BrevoxaAudioProcessor_Callback.cpp
    engine/BrevoxaAudioProcessor_Device.cpp
    engine/BrevoxaAudioProcessor_Parameters.cpp
    engine/EngineFolders.cpp)
target_sources (tamberlo_core PRIVATE
    engine/EngineParameters.cpp
    engine/TapeTransport.cpp)
