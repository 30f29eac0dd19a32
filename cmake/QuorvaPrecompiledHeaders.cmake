# Most of a build's time goes into parsing the same Qt, QCoro and standard headers in every file.
# The targets with many files precompile them once; targets whose flags match reuse another's.
option(QUORVA_PRECOMPILED_HEADERS "Precompile the headers that most files include" ON)

set(QUORVA_PCH_CORE
  <algorithm> <functional> <memory> <optional> <vector>
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QFuture> <QHash> <QList> <QObject>
  <QPointer> <QPromise> <QSet> <QString> <QStringList> <QTimeZone> <QUrl> <QUuid> <QVariant>
  <QJsonObject>)
set(QUORVA_PCH_COROUTINES <QCoro/QCoroTask> <QCoro/QCoroFuture>)
set(QUORVA_PCH_UI <QtQml/qqmlregistration.h> <QQmlEngine> <QAbstractListModel> <QQuickItem>
  <QQuickWindow>)
set(QUORVA_PCH_TEST <gtest/gtest.h> <gmock/gmock.h> <QTemporaryDir>)

# quorva_precompile_headers(TARGET [COROUTINES] [UI] [TEST]) or (TARGET REUSE_FROM OTHER)
function(quorva_precompile_headers target)
  cmake_parse_arguments(arg "COROUTINES;UI;TEST" "REUSE_FROM" "" ${ARGN})
  if(NOT QUORVA_PRECOMPILED_HEADERS)
    return()
  endif()
  if(arg_REUSE_FROM)
    target_precompile_headers(${target} REUSE_FROM ${arg_REUSE_FROM})
    return()
  endif()
  set(headers ${QUORVA_PCH_CORE})
  if(arg_COROUTINES OR arg_UI)
    list(APPEND headers ${QUORVA_PCH_COROUTINES})
  endif()
  if(arg_UI)
    list(APPEND headers ${QUORVA_PCH_UI})
  endif()
  if(arg_TEST)
    list(APPEND headers ${QUORVA_PCH_TEST})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
