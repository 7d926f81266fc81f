target_sources (tamberlo_core PRIVATE
    reels/AutomationFile.cpp
    reels/AvailableMemory.cpp
    reels/CheckedFileOutput.cpp
    reels/ChosenReel.cpp
    reels/DefectMapReader.cpp
    reels/DemoReelInstall.cpp
    reels/EngineFolders.cpp
    reels/MemoryBlockText.cpp
    reels/NewTapeEstimate.cpp
    reels/ReelBackup.cpp
    reels/ReelFiles.cpp
    reels/ReelLibrary.cpp
    reels/ReelName.cpp
    reels/SafeFileWrite.cpp
    reels/SaveFailure.cpp
    reels/TemporaryFileLock.cpp
    reels/SettingsWriter.cpp
    reels/TapeInfo.cpp
    reels/TapeListing.cpp
    reels/TapeRoomFiles.cpp
    reels/TrackWavFile.cpp
    reels/XmlReadGate.cpp)
# Backups write and read zip archives through libzip: streamed stored entries,
# ZIP64 past 4 GiB, progress and cancel callbacks.
pkg_check_modules (TAMBERLO_LIBZIP REQUIRED IMPORTED_TARGET libzip)
target_link_libraries (tamberlo_core PRIVATE PkgConfig::TAMBERLO_LIBZIP)
# Whether an XML file is well-formed is decided by expat, a parser made for
# exactly that; the framework's own parser then builds the tree.
pkg_check_modules (TAMBERLO_EXPAT REQUIRED IMPORTED_TARGET expat)
target_link_libraries (tamberlo_core PRIVATE PkgConfig::TAMBERLO_EXPAT)
