// Catacombs, futur period: the vault under the Foreland; its spiders and skeletons need no script.

function init() {
}
