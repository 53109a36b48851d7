list(APPEND ZAV_LIBRARY_SOURCES
  launcher/AboutPanel.cpp
  launcher/DisplayAboutBox.cpp
  launcher/LineReader.cpp
  launcher/ProductSku.cpp
)
