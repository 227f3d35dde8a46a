# The package a Windows developer unzips, as a folder of the build:
# make dist-windows zips it, and the Windows tests build hosts against it
# alone (scripts/windows-package.sh says what it holds).
# The package's folder: <build>/package/kestrix-<version>-windows-<arch>/.
set(KESTRIX_PACKAGE_NAME kestrix-${PROJECT_VERSION}-windows-${KESTRIX_WINDOWS_ARCH})
set(KESTRIX_PACKAGE_DIR ${PROJECT_BINARY_DIR}/package/${KESTRIX_PACKAGE_NAME})
add_custom_target(kestrix-windows-package
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/windows-package.sh ${KESTRIX_WINDOWS_ARCH}
          $<TARGET_FILE:kestrix> $<TARGET_FILE:kestrix-logcat> ${KESTRIX_PACKAGE_DIR}
          "${KESTRIX_OPENSSL_TEXT}" "${KESTRIX_OPENSSL_DEBIAN_VERSION}"
  DEPENDS kestrix kestrix-logcat
  COMMENT "the Windows package in ${KESTRIX_PACKAGE_DIR}"
  VERBATIM)
