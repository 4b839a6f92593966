# What `cmake --install` puts under the prefix: the program, its desktop entry, its icons in the
# hicolor theme and the AppStream description software centres read.
include(GNUInstallDirs)

install(TARGETS halvorine-vivuvoz RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/resources/halvorine-vivuvoz.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/io.github.halvorine.vivuvoz.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 24 32 48 64 256)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/app-icon-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME halvorine-vivuvoz.png)
endforeach()
