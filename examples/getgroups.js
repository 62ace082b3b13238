// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
// Fetches the endpoint's reply and shows the group names in file order.
// Names are set as text, never as markup: a data file is not HTML.
'use strict';

const endpoint = '/cgi-bin/getgroups.cgi';

const statusMessages = {
  4: 'The data file could not be loaded (status 4): it is missing, ' +
     'unreadable or not a valid key file.',
  6: 'The data file loaded but gave no group list (status 6).',
};

function show(text, isError) {
  const message = document.getElementById('message');
  message.textContent = text;
  message.classList.toggle('error', isError);
}

async function showGroups() {
  try {
    const response = await fetch(endpoint, { cache: 'no-store' });
    if (!response.ok)
      throw new Error(`the server answered ${response.status}`);
    const reply = await response.json();
    if (reply.Status === 0 && Array.isArray(reply.Groups)) {
      const list = document.getElementById('groups');
      for (const name of reply.Groups) {
        const item = document.createElement('li');
        item.textContent = name;
        list.append(item);
      }
      const count = reply.Groups.length;
      show(count === 0 ? 'The data file has no groups.'
                       : `${count} group${count === 1 ? '' : 's'}:`, false);
    } else {
      show(statusMessages[reply.Status] ??
           `Unexpected reply (status ${reply.Status}).`, true);
    }
  } catch (error) {
    show(`The request failed: ${error.message}.`, true);
  }
  document.body.dataset.state = 'done';
}

showGroups();
