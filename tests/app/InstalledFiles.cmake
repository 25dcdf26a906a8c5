# What an installation holds, relative to its prefix: the install check and the package check
# both look for every one of these.
set(TARLO_INSTALLED_FILES
    bin/tarlo
    bin/tarlo-cli
    share/applications/tarlo.desktop
    share/icons/hicolor/16x16/apps/tarlo.png
    share/icons/hicolor/32x32/apps/tarlo.png
    share/icons/hicolor/128x128/apps/tarlo.png
    share/metainfo/tarlo.metainfo.xml
    share/tarlo/translations/tarlo_en.qm
    share/man/man1/tarlo.1.gz
    share/man/man1/tarlo-cli.1.gz
    share/doc/tarlo/copyright
    share/doc/tarlo/changelog.gz)
