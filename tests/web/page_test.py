#!/usr/bin/env python3
"""The page in headless Chromium, opened from disk: a melody typed into the
box named "MML" is coloured as the reading view colours it;
保存＋MLD作成＋WAV作成 downloads pelmo.txt, pelmo.wav and pelmo.mld, the WAV and
MLD identical to the desktop converter's of the downloaded text; the link
of リンクをコピー, opened in a new tab, shows the same text; a file that is no
text and a damaged link are refused with a message, the text kept; F1
plays.

    page_test.py PELMO PAGE [SCREENSHOT]

Exits 77 (skipped) without the page, Chromium or Selenium.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time


def wait(condition, what, timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError('timed out waiting for ' + what)


def main():
    desktop, page = sys.argv[1:3]
    screenshot = sys.argv[3] if len(sys.argv) > 3 else None
    try:
        from selenium import webdriver
        from selenium.webdriver.common.by import By
        from selenium.webdriver.common.keys import Keys
        from selenium.webdriver.common.action_chains import ActionChains
    except ImportError:
        print('skipped: no selenium')
        return 77
    if not os.path.exists(page) or not shutil.which('chromedriver'):
        print('skipped: no page or no chromedriver')
        return 77
    downloads = tempfile.mkdtemp()
    options = webdriver.ChromeOptions()
    for arg in ['--headless=new', '--no-sandbox', '--disable-gpu', '--autoplay-policy=no-user-gesture-required',
                '--window-size=700,600']:
        options.add_argument(arg)
    options.add_experimental_option('prefs', {'download.default_directory': downloads,
                                              'download.prompt_for_download': False,
                                              'profile.default_content_setting_values.automatic_downloads': 1})
    driver = webdriver.Chrome(options=options)
    failures = []

    def check(ok, what):
        print(('ok   ' if ok else 'FAIL ') + what)
        if not ok:
            failures.append(what)

    try:
        url = 'file://' + os.path.abspath(page)
        driver.get(url)
        wait(lambda: driver.execute_script('return document.body.dataset.ready'), 'the module')
        box = driver.find_element(By.CSS_SELECTOR, '[aria-label="MML"]')
        melody = 't050m080o4cdefgab\nv100o5c+d-e r=o3cegc'
        box.send_keys(melody)
        check(box.get_property('value') == melody, 'the typed text is in the box')
        colours = driver.execute_script(
            'return [...document.querySelectorAll("#shown span")].map(s => s.style.color).filter(c => c)')
        check(len(set(colours)) >= 4, 'the reading view shows several colours: %s' % sorted(set(colours)))
        status = driver.find_element(By.ID, 'statustext').text
        check(status != '', 'the status line: ' + status)
        if screenshot:
            driver.save_screenshot(screenshot)

        # A note button puts its letter at the caret.
        driver.find_element(By.ID, 'NoteC').click()
        check(box.get_property('value') == melody + 'C', 'ド puts C at the caret')
        box.send_keys(Keys.BACKSPACE)

        # Save and make.
        driver.find_element(By.CSS_SELECTOR, '#menubar button').click()
        items = driver.find_elements(By.CSS_SELECTOR, '#filemenu button')
        [make] = [b for b in items if '保存＋MLD作成＋WAV作成' in b.text]
        make.click()
        names = ['pelmo.txt', 'pelmo.wav', 'pelmo.mld']
        wait(lambda: all(os.path.exists(os.path.join(downloads, n)) for n in names), 'the downloads')
        time.sleep(0.5)
        with open(os.path.join(downloads, 'pelmo.txt'), 'rb') as f:
            saved = f.read()
        check(saved == melody.replace('\n', '\r\n').encode(), 'pelmo.txt holds the text with CR LF')
        with tempfile.TemporaryDirectory() as work:
            shutil.copy(os.path.join(downloads, 'pelmo.txt'), work)
            title = driver.find_element(By.ID, 'Title').get_property('value')
            author = driver.find_element(By.ID, 'Author').get_property('value')
            result = subprocess.run([desktop, '--no-window', '-q', '-t', title, '-a', author, 'pelmo.txt'], cwd=work)
            check(result.returncode == 0, 'the desktop converter converts it')
            for name in ['pelmo.wav', 'pelmo.mld']:
                with open(os.path.join(work, name), 'rb') as a, open(os.path.join(downloads, name), 'rb') as b:
                    check(a.read() == b.read(), name + ' is byte for byte the desktop\'s')

        # The shared link, in a new tab.
        driver.find_element(By.CSS_SELECTOR, '#menubar button').click()
        [share] = [b for b in driver.find_elements(By.CSS_SELECTOR, '#filemenu button') if 'リンクをコピー' in b.text]
        share.click()
        link = driver.find_element(By.ID, 'messagelink').get_property('value')
        check(link.startswith(url + '#'), 'the link is the page\'s address with a fragment')
        driver.find_element(By.ID, 'messageok').click()
        first = driver.current_window_handle
        driver.switch_to.new_window('tab')
        driver.get(link)
        wait(lambda: driver.execute_script('return document.body.dataset.ready'), 'the module in the new tab')
        shown = driver.find_element(By.CSS_SELECTOR, '[aria-label="MML"]').get_property('value')
        check(shown == melody, 'the new tab shows the same text')
        # A damaged link: a message, no text.
        driver.get(url + '#mml=%%%')
        driver.refresh()
        wait(lambda: driver.execute_script('return document.body.dataset.ready'), 'the module')
        check(driver.find_element(By.ID, 'message').is_displayed(), 'a damaged link is told')
        driver.close()
        driver.switch_to.window(first)

        # A file that is no text: refused, the text kept.
        binary = os.path.join(downloads, 'song.txt')
        with open(binary, 'wb') as f:
            f.write(bytes(range(256)) * 8)
        driver.find_element(By.ID, 'openfile').send_keys(binary)
        wait(lambda: driver.find_element(By.ID, 'message').is_displayed(), 'the refusal')
        check(box.get_property('value') == melody, 'the text is kept after a refused file')
        driver.find_element(By.ID, 'messageok').click()

        # F1 plays: the first sound is scheduled at once.
        box.send_keys(Keys.F1)
        first_sound = wait(lambda: driver.execute_script('return window.pelmoFirstSound'), 'playing')
        check(first_sound < 60, 'F1 starts the sound after %.1f ms' % first_sound)
        busy = driver.find_element(By.CSS_SELECTOR, '[aria-label="MML"]').get_attribute('aria-busy')
        check(busy == 'true', 'the box is marked busy while it plays')
        lit = wait(lambda: driver.execute_script(
            'return [...document.querySelectorAll("#shown span")].find(s => s.style.background.includes("255, 210, 30"))'
            '?.textContent'), 'a lit note')
        check(lit.strip().lower() in 'cdefgab', 'the sounding note is lit: %r' % lit)
        roll = driver.find_element(By.ID, 'roll')
        line = int(roll.get_attribute('data-line'))
        time.sleep(0.6)
        check(int(roll.get_attribute('data-line')) > line, 'the roll\'s line moves')
        box.send_keys(Keys.ESCAPE)
        check(box.get_attribute('aria-busy') is None, 'Esc stops')

        # A click on a roll note puts the caret at its letter.
        x, y, letter = driver.execute_script(
            'const n = timeline.filter(n => n[3])[3], c = el.roll;'
            'return [(n[1] + n[2]) / 2 / timelineEnd() * c.width - c.width / 2,'
            '        rollY(n[6], c.height) - c.height / 2, n[4]];')
        ActionChains(driver).move_to_element_with_offset(roll, int(x), int(y)).click().perform()
        check(box.get_property('selectionStart') == letter, 'a roll click puts the caret at the note (%d)' % letter)
    finally:
        driver.quit()
        shutil.rmtree(downloads, ignore_errors=True)
    print('%d failures' % len(failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
