// The preferences that map one to one onto a key. Every setter announces a value only once
// the store took it; the "on change" ones first compare with what the property reads, which
// includes the property's own fallback.

#include "settings/settings.h"

bool Settings::accessibilityMode() const
{
    // No fallback is passed because defaultValue() has an entry for this key, false.
    return read<bool>(AccessibleMode);
}
void Settings::setAccessibilityMode(bool mode)
{
    writeAndNotify(AccessibleMode, mode, &Settings::accessibilityModeChanged);
}

bool Settings::airplaneMode() const
{
    return read<bool>(AirplaneMode);
}
void Settings::setAirplaneMode(bool airplaneMode)
{
    // The this-> is required: the parameter hides the getter of the same name, and calling a bool
    // would not compile.
    writeOnChange(AirplaneMode, this->airplaneMode(), airplaneMode, &Settings::airplaneModeChanged);
}

bool Settings::ascendingOrder() const
{
    // defaultValue() has no entry for this key, so the fallback lives here and setValue() does not
    // know of it.
    return read<bool>(AscendingSort, false);
}
void Settings::setAscendingOrder(bool ascending)
{
    // The comparison with the getter comes first because setValue() finds no current value on an
    // empty store and would write. Setting false there matches the getter's fallback, so nothing
    // is stored or announced; setting true goes on to setValue().
    if (ascending != ascendingOrder() && setValue(AscendingSort, ascending))
        Q_EMIT ascendingOrderChanged();
}

int Settings::gridViewZoomFactor() const
{
    return read<int>(GridViewZoomFactor, 1);
}
void Settings::setGridViewZoomFactor(int factor)
{
    // Here setValue() alone decides what counts as a change, and it does not see the getter's
    // fallback of 1. The first explicit 1 on an empty store is therefore written and announced,
    // while a second 1 is not.
    if (setValue(GridViewZoomFactor, factor))
        Q_EMIT gridViewZoomFactorChanged();
}

int Settings::homeSortOrder() const
{
    return read<int>(HomeSortOrder, 0);
}
void Settings::setHomeSortOrder(int sortOrder)
{
    // Passing the getter's result brings in its fallback, so a sort order of 0 on an empty store
    // counts as unchanged.
    writeOnChange(HomeSortOrder, homeSortOrder(), sortOrder, &Settings::homeSortOrderChanged);
}

int Settings::idleSuspendDelay() const
{
    return read<int>(IdleSuspendDelay);
}
void Settings::setIdleSuspendDelay(int delay)
{
    writeAndNotify(IdleSuspendDelay, delay, &Settings::idleSuspendDelayChanged);
}

int Settings::idleToSuspendDelay() const
{
    return read<int>(IdleToSuspendDelay);
}
void Settings::setIdleToSuspendDelay(int delay)
{
    writeAndNotify(IdleToSuspendDelay, delay, &Settings::idleToSuspendDelayChanged);
}

QString Settings::keyboardLanguage() const
{
    return read<QString>(Keyboard);
}
void Settings::setKeyboardLanguage(const QString &language)
{
    writeAndNotify(Keyboard, language, &Settings::keyboardLanguageChanged);
}

bool Settings::listMode() const
{
    return read<bool>(ListMode, false);
}
void Settings::setListMode(bool listMode)
{
    writeAndNotify(ListMode, listMode, &Settings::listModeChanged);
}

bool Settings::onboardingUpdateScreen() const
{
    return read<bool>(OnboardingUpdateScreen, false);
}
void Settings::setOnboardingUpdateScreen(bool show)
{
    // The signal carries no value, so a listener has to read the property again. That works
    // because setValue() returns true only after the new value is in the store.
    if (show != onboardingUpdateScreen() && setValue(OnboardingUpdateScreen, show))
        Q_EMIT onboardingUpdateScreenChanged();
}

QString Settings::outdatedSoftwareDisabledVersion() const
{
    return read<QString>(OutdatedSoftwareDisabledVersion);
}
void Settings::setOutdatedSoftwareDisabledVersion(const QString &version)
{
    writeOnChange(OutdatedSoftwareDisabledVersion, outdatedSoftwareDisabledVersion(), version,
                  &Settings::outdatedSoftwareDisabledVersionChanged);
}

QString Settings::previousVersion() const
{
    return read<QString>(PreviousVersion);
}
void Settings::setPreviousVersion(const QString &version)
{
    // An unset version reads as empty text, so setting an empty one on a fresh store stops at this
    // comparison; setValue() alone would write it.
    if (version != previousVersion() && setValue(PreviousVersion, version))
        Q_EMIT previousVersionChanged();
}

bool Settings::rightHandMode() const
{
    return read<bool>(RightHanded);
}
void Settings::setRightHandMode(bool mode)
{
    writeAndNotify(RightHanded, mode, &Settings::rightHandModeChanged);
}

bool Settings::screenshot() const
{
    return read<bool>(Screenshot);
}
void Settings::setScreenshot(bool enabled)
{
    writeAndNotify(Screenshot, enabled, &Settings::screenshotChanged);
}

bool Settings::tovarelSetup() const
{
    return read<bool>(TovarelSetupCompleted, false);
}
void Settings::setTovarelSetup(bool setup)
{
    writeAndNotify(TovarelSetupCompleted, setup, &Settings::tovarelSetupChanged);
}

bool Settings::shapeSnapEnabled() const
{
    // The built-in default is true, so a user who never chose has this turned on.
    return read<bool>(ShapeSnapEnabled);
}
void Settings::setShapeSnapEnabled(bool enabled)
{
    writeOnChange(ShapeSnapEnabled, shapeSnapEnabled(), enabled,
                  &Settings::shapeSnapEnabledChanged);
}

bool Settings::showInactiveWarning() const
{
    return read<bool>(ShowInactiveWarning, true);
}
void Settings::setShowInactiveWarning(bool show)
{
    // As with the zoom factor, the getter's fallback of true is unknown to setValue(): a first
    // explicit true is stored and announced although the property already read true.
    if (setValue(ShowInactiveWarning, show))
        Q_EMIT showInactiveWarningChanged();
}

bool Settings::showSleepScreenCarousel() const
{
    return read<bool>(ShowSleepScreenCarousel);
}
void Settings::setShowSleepScreenCarousel(bool show)
{
    writeOnChange(ShowSleepScreenCarousel, showSleepScreenCarousel(), show,
                  &Settings::showSleepScreenCarouselChanged);
}

int Settings::powerOffDelay() const
{
    // The property and its key have different names; the store entry is called
    // SuspendPowerOffDelay. Its default of 43200000 fits easily in a 32-bit int.
    return read<int>(SuspendPowerOffDelay);
}
void Settings::setPowerOffDelay(int delay)
{
    writeAndNotify(SuspendPowerOffDelay, delay, &Settings::powerOffDelayChanged);
}

int Settings::thirdPartySortOrder() const
{
    return read<int>(ThirdPartySortOrder, 0);
}
void Settings::setThirdPartySortOrder(int sortOrder)
{
    writeOnChange(ThirdPartySortOrder, thirdPartySortOrder(), sortOrder,
                  &Settings::thirdPartySortOrderChanged);
}

bool Settings::webInterfaceEnabled() const
{
    return read<bool>(WebInterfaceEnabled, false);
}
void Settings::setWebInterfaceEnabled(bool enabled)
{
    writeAndNotify(WebInterfaceEnabled, enabled, &Settings::webInterfaceEnabledChanged);
}

bool Settings::lightSleepEnabled() const
{
    return read<bool>(LightSleepEnabled);
}
void Settings::setLightSleepEnabled(bool enabled)
{
    writeOnChange(LightSleepEnabled, lightSleepEnabled(), enabled,
                  &Settings::lightSleepEnabledChanged);
}

bool Settings::removeLegacyLines() const
{
    return read<bool>(RemoveLegacyLines);
}
void Settings::setRemoveLegacyLines(bool remove)
{
    // This property has no change signal of its own, so the result is dropped; a write is still
    // announced by the general settingChanged. The built-in default is true, so setting true on an
    // empty store writes nothing, while false is stored.
    setValue(RemoveLegacyLines, remove);
}

QString Settings::toolbarPortraitPosition() const
{
    return read<QString>(ToolbarPortraitPosition);
}
void Settings::setToolbarPortraitPosition(const QString &position)
{
    // Null and empty strings compare equal in Qt, so the QString() passed by retailDemoReset()
    // does nothing when no position is set. After a real position it is written as empty text and
    // announced.
    if (position != toolbarPortraitPosition() && setValue(ToolbarPortraitPosition, position))
        Q_EMIT toolbarPortraitPositionChanged();
}

QString Settings::toolbarLandscapePosition() const
{
    return read<QString>(ToolbarLandscapePosition);
}
void Settings::setToolbarLandscapePosition(const QString &position)
{
    // Each orientation has its own key, so moving the toolbar in one leaves the other's stored
    // position alone.
    if (position != toolbarLandscapePosition() && setValue(ToolbarLandscapePosition, position))
        Q_EMIT toolbarLandscapePositionChanged();
}
